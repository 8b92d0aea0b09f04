/*
 * Checks how a join description of FROM, TO and TYPE parts becomes a list of joins, and what is
 * left when the text is malformed. The table of cases flattens the parsed list back into one
 * string, so that count, order and contents are compared together. The other tests cover the state
 * after a failed parse and the object interface.
 */
#include <gtest/gtest.h>

#include <string>

#include "CJoinTablesInfo.h"
#include "OruTestText.h"

namespace {

// Writes a join as FROMTABLE.FIELD>TOTABLE.FIELD:TYPE; in index order. The pointer from getJoin is
// used unchecked because i stays below getCount.
std::string describe(const CJoinTablesInfo& info) {
    std::string out;
    for (int i = 0; i < info.getCount(); ++i) {
        const CJoinTablesInfo::Join* j = info.getJoin(i);
        out += utf8(j->fromTable) + "." + utf8(j->fromField) + ">" + utf8(j->toTable) + "." +
               utf8(j->toField) + ":" + utf8(j->type) + ";";
    }
    return out;
}

TEST(CJoinTablesInfo, ParseCases) {
    // The joins column is compared only when ok is true. The good rows show that names and types
    // come out in upper case, that the three parts may stand in any order, and that blanks inside
    // brackets are dropped: [ CITIES . STATE ] gives CITIES.STATE.
    const struct {
        const char* expr;
        bool ok;
        const char* joins;
    } cases[] = {
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN]", true,
         "STATES.STATE_ID>CITIES.STATE:SCAN;"},
        {"from [states.state_id], to [cities.state], type [scan]", true,
         "STATES.STATE_ID>CITIES.STATE:SCAN;"},
        {"TYPE [EXACT] , TO [ CITIES . STATE ] ,FROM[STATES.STATE_ID]", true,
         "STATES.STATE_ID>CITIES.STATE:EXACT;"},
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN];"
         "FROM [REGIONS.REG_ID], TO [STATES.REGION], TYPE [EXACT]",
         true, "STATES.STATE_ID>CITIES.STATE:SCAN;REGIONS.REG_ID>STATES.REGION:EXACT;"},
        {"", true, ""},
        {" ; ", true, ""},
        // Two parts only.
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE]", false, ""},
        // A table without a field.
        {"FROM [STATES.STATE_ID], TO [CITIES], TYPE [SCAN]", false, ""},
        {"FROM [STATES.STATE_ID], TO [CITIES.], TYPE [SCAN]", false, ""},
        {"FROM [A.B.C], TO [CITIES.STATE], TYPE [SCAN]", false, ""},
        // Brackets missing, reversed or empty.
        {"FROM STATES.STATE_ID, TO [CITIES.STATE], TYPE [SCAN]", false, ""},
        {"FROM ]STATES.STATE_ID[, TO [CITIES.STATE], TYPE [SCAN]", false, ""},
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE []", false, ""},
        // A part of no kind is ignored, so a kind is then missing.
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], KIND [SCAN]", false, ""},
        {"FROM [STATES.STATE_ID], TO [CITIES.STATE], TYPE [SCAN], TYPE [SCAN]", false, ""},
    };
    for (const auto& c : cases) {
        CJoinTablesInfo info;
        EXPECT_EQ(info.parse(COruUString(c.expr)), c.ok) << c.expr;
        if (c.ok) {
            EXPECT_EQ(describe(info), c.joins) << c.expr;
        }
    }
}

TEST(CJoinTablesInfo, TheFirstBadJoinFails) {
    // A false result does not mean an empty list: the join before the bad one stays, so the count
    // is 1. Indexes 1 and -1 are then out of range and give null.
    CJoinTablesInfo info;
    EXPECT_FALSE(info.parse(COruUString("FROM [A.X], TO [B.Y], TYPE [SCAN]; FROM [C.X], TO [D]")));
    EXPECT_EQ(info.getCount(), 1);
    EXPECT_EQ(info.getJoin(1), nullptr);
    EXPECT_EQ(info.getJoin(-1), nullptr);
    EXPECT_NE(info.getJoin(0), nullptr);
}

TEST(CJoinTablesInfo, IsAnObject) {
    TOruRef<CJoinTablesInfo> info(new CJoinTablesInfo());
    TOruRef<IOruObject> o(info->queryInterface(24));
    // The interface returned must be the very same object, not a wrapper or a copy.
    ASSERT_EQ(o.get(), info.get());
    EXPECT_EQ(info->queryInterface(13), nullptr);
    EXPECT_EQ(info->clone(), nullptr);
}

} // namespace
