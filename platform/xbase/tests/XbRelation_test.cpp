/*
 * Joins three small tables through XbRelation and checks the rows that come out. Cities lead to
 * states by state code, and states lead to regions by region number. `addSlave` builds this chain
 * from the parent down, then `top` and `skip` walk it or `go` jumps to one master record. The
 * relation moves the tables themselves, so tests read joined values from the table objects after
 * each step.
 */
#include <gtest/gtest.h>

#include "XbRelation.h"
#include "XbTestUtil.h"

using namespace xb;

namespace {

class XbRelationTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // "XX" has no state, which gives one unmatched city. The names in a row come from field 0
        // here and from field 1 of the other two tables.
        ASSERT_TRUE(xbWriteTable(
            m_dir.file("cities.dbf"), {xbField("NAME", 'C', 10), xbField("STATE", 'C', 2)},
            {{"Albany", "NY"}, {"Nowhere", "XX"}, {"Boston", "MA"}, {"Buffalo", "NY"}}));
        ASSERT_TRUE(xbWriteTable(
            m_dir.file("states.dbf"),
            {xbField("STATE_ID", 'C', 2), xbField("SNAME", 'C', 16), xbField("REGION", 'N', 3)},
            {{"MA", "Massachusetts", "1"}, {"NY", "New York", "2"}}));
        // Region 2 occurs twice, so a scan gives two rows for New York and an exact join one.
        // REG_ID is five wide and REGION three, so the keys have to match as numbers, not as
        // padded text.
        ASSERT_TRUE(xbWriteTable(
            m_dir.file("regions.dbf"), {xbField("REG_ID", 'N', 5), xbField("RNAME", 'C', 12)},
            {{"1", "New England"}, {"2", "Mid-Atlantic"}, {"2", "Northeast"}}));
        ASSERT_EQ(m_cities.open(m_dir.file("cities.dbf")), XB_OK);
        ASSERT_EQ(m_states.open(m_dir.file("states.dbf")), XB_OK);
        ASSERT_EQ(m_regions.open(m_dir.file("regions.dbf")), XB_OK);
    }

    // Walks the relation and writes one "city/state/region" entry per row.
    static std::string rows(XbRelation& r, XbTable& c, XbTable* s, XbTable* g) {
        std::string out;
        // Each successful `top` or `skip` has already placed all the tables on the records of the
        // current row. A null table pointer leaves its part out of the entry.
        for (int rc = r.top(); rc == XB_OK; rc = r.skip()) {
            out += c.fieldString(0);
            if (s)
                out += "/" + s->fieldString(1);
            if (g)
                out += "/" + g->fieldString(1);
            out += ";";
        }
        return out;
    }

    XbTempDir m_dir;
    XbTable m_cities, m_states, m_regions;
};

TEST_F(XbRelationTest, ExactJoinKeepsUnmatchedRowsBlank) {
    XbRelation r(&m_cities);
    ASSERT_EQ(r.addSlave(&m_cities, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT), XB_OK);
    EXPECT_EQ(rows(r, m_cities, &m_states, nullptr),
              "Albany/New York;Nowhere/;Boston/Massachusetts;Buffalo/New York;");
    // Takes effect on the next `top`, with no need to build the relation again.
    r.setSkipUnmatched(true);
    EXPECT_EQ(rows(r, m_cities, &m_states, nullptr),
              "Albany/New York;Boston/Massachusetts;Buffalo/New York;");
}

TEST_F(XbRelationTest, ChainWithScanGivesOneRowPerMatch) {
    XbRelation r(&m_cities);
    r.setSkipUnmatched(true);
    ASSERT_EQ(r.addSlave(&m_cities, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT), XB_OK);
    // The parent here is itself a slave, so it has to be added first. Albany finds NY, then region
    // 2, which matches two records and gives two rows; Boston finds region 1 and gives one.
    // Nowhere drops out at the first step.
    ASSERT_EQ(r.addSlave(&m_states, &m_regions, "REGION", "REG_ID", XB_RELATE_SCAN), XB_OK);
    EXPECT_EQ(rows(r, m_cities, &m_states, &m_regions),
              "Albany/New York/Mid-Atlantic;Albany/New York/Northeast;"
              "Boston/Massachusetts/New England;"
              "Buffalo/New York/Mid-Atlantic;Buffalo/New York/Northeast;");
    // Exact gives the first match only.
    XbRelation e(&m_cities);
    e.setSkipUnmatched(true);
    ASSERT_EQ(e.addSlave(&m_cities, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT), XB_OK);
    ASSERT_EQ(e.addSlave(&m_states, &m_regions, "REGION", "REG_ID", XB_RELATE_EXACT), XB_OK);
    EXPECT_EQ(rows(e, m_cities, &m_states, &m_regions),
              "Albany/New York/Mid-Atlantic;Boston/Massachusetts/New England;"
              "Buffalo/New York/Mid-Atlantic;");
}

TEST_F(XbRelationTest, QueryOverJoinedFields) {
    XbRelation r(&m_cities);
    ASSERT_EQ(r.addSlave(&m_cities, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT), XB_OK);
    ASSERT_EQ(r.addSlave(&m_states, &m_regions, "REGION", "REG_ID", XB_RELATE_SCAN), XB_OK);
    // The slaves are added first because the condition names a field of one of them. Of the B
    // cities, Boston has only New England, and Buffalo has Mid-Atlantic and Northeast, so one row
    // is left.
    ASSERT_EQ(r.setQuery("REGIONS->RNAME = \"Northeast\" .AND. NAME LIKE \"B%\""), XB_OK);
    EXPECT_EQ(rows(r, m_cities, nullptr, nullptr), "Buffalo;");
    std::string err;
    EXPECT_EQ(r.setQuery("NAME", &err), XB_ERR_ARGS); // not logical
    EXPECT_EQ(r.setQuery("NOPE->X = 1", &err), XB_ERR_ARGS);
}

// A key field of no bytes at the end of the slave's record reads as blank
// (false), never as the byte after the record.
TEST_F(XbRelationTest, ZeroLengthKeyFieldReadsAsBlank) {
    XbTable z;
    ASSERT_TRUE(xbWriteZeroLengthFieldTable(m_dir.file("z.dbf")));
    ASSERT_EQ(z.open(m_dir.file("z.dbf")), XB_OK);
    XbRelation r(&m_cities);
    // The parent key is a logical value: false for the two NY cities, true for the others. A blank
    // OK field reads as false, so Albany and Buffalo match and the others get a blank slave.
    ASSERT_EQ(r.addSlave(&m_cities, &z, "STATE <> \"NY\"", "OK", XB_RELATE_EXACT), XB_OK);
    std::string out;
    for (int rc = r.top(); rc == XB_OK; rc = r.skip())
        out += m_cities.fieldString(0) + "/" + z.fieldString(0) + ";";
    EXPECT_EQ(out, "Albany/T;Nowhere/;Boston/;Buffalo/T;");
}

TEST_F(XbRelationTest, BadRelationsAreRefused) {
    XbRelation r(&m_cities);
    std::string err;
    // Each call is refused with XB_ERR_ARGS: an unknown slave field, a parent that was never
    // added, an unknown parent field, and the master as its own slave.
    EXPECT_EQ(r.addSlave(&m_cities, &m_states, "STATE", "NOFIELD", XB_RELATE_EXACT, &err),
              XB_ERR_ARGS);
    EXPECT_EQ(r.addSlave(&m_regions, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT, &err),
              XB_ERR_ARGS); // parent not in the relation
    EXPECT_EQ(r.addSlave(&m_cities, &m_states, "NOFIELD", "STATE_ID", XB_RELATE_EXACT, &err),
              XB_ERR_ARGS);
    EXPECT_EQ(r.addSlave(&m_cities, &m_cities, "STATE", "STATE", XB_RELATE_EXACT, &err),
              XB_ERR_ARGS);
}

TEST_F(XbRelationTest, GoPositionsTheSlavesOfOneRecord) {
    XbRelation r(&m_cities);
    r.setSkipUnmatched(true);
    ASSERT_EQ(r.addSlave(&m_cities, &m_states, "STATE", "STATE_ID", XB_RELATE_EXACT), XB_OK);
    ASSERT_EQ(r.addSlave(&m_states, &m_regions, "REGION", "REG_ID", XB_RELATE_SCAN), XB_OK);
    ASSERT_EQ(r.setQuery("NAME = \"Boston\""), XB_OK);
    // `go` takes a record number of the master and passes over both the query and the skipping of
    // unmatched rows. Where a scan slave has several matches it stops at the first.
    ASSERT_EQ(r.go(4), XB_OK); // Buffalo: no query, first match
    EXPECT_EQ(m_cities.fieldString(0), "Buffalo");
    EXPECT_EQ(m_states.fieldString(1), "New York");
    EXPECT_EQ(m_regions.fieldString(1), "Mid-Atlantic");
    ASSERT_EQ(r.go(2), XB_OK); // Nowhere: unmatched, kept blank
    EXPECT_EQ(m_cities.fieldString(0), "Nowhere");
    // With no state record there is no region number to look up, so the blank passes down the
    // chain.
    EXPECT_TRUE(m_states.isBlank());
    EXPECT_TRUE(m_regions.isBlank());
    // Going from an unmatched record to a matched one has to lift the blank state from both
    // slaves.
    ASSERT_EQ(r.go(3), XB_OK);
    EXPECT_EQ(m_states.fieldString(1), "Massachusetts");
    EXPECT_FALSE(m_regions.isBlank());
    // Records are numbered from 1. A number past the last of the four is an end of file, while 0
    // is an error.
    EXPECT_EQ(r.go(9), XB_EOF);
    EXPECT_EQ(r.go(0), XB_ERR_RANGE);
}

} // namespace
