// Compressing states on the test cluster: a run of states folded into the
// business table (the state base) or into its high state (the trim); every
// state left sees the same row values as before, checked against a walk of
// the edits the tables hold afterwards, and nothing of the removed states
// stays in the delta tables.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Db2TreeTable.h"
#include "dbconn.h"
#include "dbregistry_compress.h"
#include "zelrecdefs.h"

namespace {

// The row values a lineage sees, from T9, A9 and D9 as the tables hold
// them: row -> value.
std::map<int, int> values(db2test::TreeTableDb& env, const std::set<int64_t>& lineage) {
    std::map<int, std::vector<std::pair<int64_t, int>>> versions;
    std::istringstream b(env.db.rows("SELECT objectid || ' ' || val FROM zel.t9"));
    for (int r, v; b >> r >> v;)
        versions[r].emplace_back(0, v);
    std::istringstream a(
        env.db.rows("SELECT objectid || ' ' || val || ' ' || zel_state_id FROM zel.a9"));
    for (int r, v; a >> r >> v;) {
        int64_t s;
        a >> s;
        if (lineage.count(s))
            versions[r].emplace_back(s, v);
    }
    std::vector<std::tuple<int, int64_t, int64_t>> deletes;
    std::istringstream d(env.db.rows(
        "SELECT zel_deletes_row_id || ' ' || zel_state_id || ' ' || deleted_at FROM zel.d9"));
    for (int r; d >> r;) {
        int64_t s, at;
        d >> s >> at;
        deletes.emplace_back(r, s, at);
    }
    std::map<int, int> out;
    for (const auto& [r, vs] : versions) {
        std::vector<int> seen;
        for (const auto& [s, v] : vs) {
            bool hidden = false;
            for (const auto& [dr, ds, at] : deletes)
                hidden = hidden || (dr == r && ds == s && lineage.count(at));
            if (!hidden)
                seen.push_back(v);
        }
        EXPECT_LE(seen.size(), 1u) << "row " << r << " seen twice";
        if (!seen.empty())
            out[r] = seen.back();
    }
    return out;
}

ZE_REGINFO t9() {
    ZE_REGINFO reg{};
    db2test::treeTableRegistration(nullptr, u"ZEL.T9", &reg);
    return reg;
}

// State 1 updates row 2 and adds row 7; state 2 updates row 2 again and
// deletes row 3; state 5 deletes row 2 and updates row 4; state 3 deletes
// row 7; state 4 deletes row 1.
const char* const kEdits =
    "INSERT INTO zel.a9 VALUES (2,21,1),(7,70,1),(2,22,2),(4,45,5); "
    "INSERT INTO zel.d9 VALUES (2,0,1),(2,1,2),(3,0,2),(2,2,5),(4,0,5),(7,1,3),(1,0,4);";

} // namespace

TEST(Db2StateCompress, TheStateBaseTakesTheLineageIntoTheBusinessTable) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    const ZE_REGINFO reg = t9();
    const auto two = values(env, {0, 1, 2});
    const auto five = values(env, {0, 1, 2, 5});
    // State 2 becomes the base of the states that descend from it; state 1
    // goes. (The server compresses to the base only where every version
    // descends from the high state.)
    ASSERT_EQ(DB_registered_table_make_state_base(env.conn, &reg, 2, 0, u"1,2", u"1"), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(env.db.rows("SELECT objectid || ':' || val FROM zel.t9 ORDER BY objectid"),
              "1:10 2:22 4:40 5:50 6:60 7:70");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE zel_state_id IN (1, 2)"), "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.d9 WHERE deleted_at IN (1, 2) OR "
                          "zel_state_id IN (1, 2)"),
              "0");
    EXPECT_EQ(values(env, {0}), two);
    EXPECT_EQ(values(env, {0, 5}), five);
    // Its own deletes entries of versions that moved to the base name the
    // base.
    EXPECT_EQ(env.db.rows("SELECT zel_deletes_row_id || ':' || zel_state_id FROM zel.d9 WHERE "
                          "deleted_at = 5 ORDER BY 1"),
              "2:0 4:0");
}

TEST(Db2StateCompress, ATrimFoldsTheRunIntoTheHighState) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    const ZE_REGINFO reg = t9();
    const auto three = values(env, {0, 1, 3});
    const auto five = values(env, {0, 1, 2, 5});
    // 2 and 5 fold into 5, which hangs from 1 afterwards.
    ASSERT_EQ(DB_registered_table_trim_states(env.conn, &reg, 5, 1, u"2,5", u"2", nullptr, nullptr,
                                              nullptr, nullptr),
              0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE zel_state_id = 2"), "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.d9 WHERE deleted_at = 2 OR zel_state_id = 2"),
              "0");
    EXPECT_EQ(values(env, {0, 1, 5}), five);
    EXPECT_EQ(values(env, {0, 1, 3}), three);
}
