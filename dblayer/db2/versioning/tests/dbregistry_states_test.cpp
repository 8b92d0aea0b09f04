// States leaving a multiversioned table and a branch merged into a new state
// on the test cluster: the adds rows and deletes entries of the removed
// states go and nothing else; the merged state sees what the source state
// sees with the branch's inserts and deletes, checked against a walk of
// the edits that the tables hold afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Db2TreeTable.h"
#include "dbconn.h"
#include "dbregistry_states.h"
#include "zelrecdefs.h"

namespace {

// The version of each row a lineage sees, from the rows of A9 and D9 as
// "row|value|state" and "row|state|deleted_at" lines: row -> state.
std::map<int, int64_t> view(db2test::TreeTableDb& env, const std::set<int64_t>& lineage) {
    std::vector<std::tuple<int, int64_t>> adds;
    std::vector<std::tuple<int, int64_t, int64_t>> deletes;
    std::istringstream a(env.db.rows("SELECT objectid || ' ' || zel_state_id FROM zel.a9"));
    for (int r; a >> r;) {
        int64_t s;
        a >> s;
        adds.emplace_back(r, s);
    }
    std::istringstream d(env.db.rows(
        "SELECT zel_deletes_row_id || ' ' || zel_state_id || ' ' || deleted_at FROM zel.d9"));
    for (int r; d >> r;) {
        int64_t s, at;
        d >> s >> at;
        deletes.emplace_back(r, s, at);
    }
    std::map<int, std::vector<int64_t>> versions;
    for (int r = 1; r <= 6; ++r)
        versions[r].push_back(0);
    for (const auto& [r, s] : adds)
        if (lineage.count(s))
            versions[r].push_back(s);
    std::map<int, int64_t> out;
    for (const auto& [r, vs] : versions)
        for (int64_t v : vs) {
            bool hidden = false;
            for (const auto& [dr, ds, at] : deletes)
                hidden = hidden || (dr == r && ds == v && lineage.count(at));
            if (!hidden)
                out[r] = v;
        }
    return out;
}

ZE_REGINFO t9() {
    ZE_REGINFO reg{};
    db2test::treeTableRegistration(nullptr, u"ZEL.T9", &reg);
    return reg;
}

// State 1 updates row 2 and adds row 7; state 2 updates row 2 again;
// state 3 deletes row 7 and base row 5 and adds row 9; state 4 deletes 1.
const char* const kEdits = "INSERT INTO zel.a9 VALUES (2,21,1),(7,70,1),(2,22,2),(9,90,3); "
                           "INSERT INTO zel.d9 VALUES (2,0,1),(2,1,2),(7,1,3),(5,0,3),(1,0,4);";

} // namespace

TEST(Db2StateRemoval, TheStatesRowsAndEntriesGoAndTheOtherStatesSeeWhatTheySaw) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    const ZE_REGINFO reg = t9();
    const std::map<int64_t, std::set<int64_t>> lineages = {
        {0, {0}}, {1, {0, 1}}, {2, {0, 1, 2}}, {4, {0, 4}}, {5, {0, 1, 2, 5}}};
    std::map<int64_t, std::map<int, int64_t>> before;
    for (const auto& [s, l] : lineages)
        before[s] = view(env, l);
    ASSERT_EQ(DB_registered_table_remove_state(env.conn, &reg, 3), 0);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE zel_state_id = 3"), "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.d9 WHERE zel_state_id = 3 OR deleted_at = 3"),
              "0");
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9"), "3");
    for (const auto& [s, l] : lineages)
        EXPECT_EQ(view(env, l), before[s]) << "state " << s;
    // A state that wrote nothing: every delete finds no row.
    ASSERT_EQ(DB_registered_table_remove_state(env.conn, &reg, 5), 0);
    ASSERT_EQ(DB_registered_table_remove_state_list(env.conn, &reg, u"1, 2"), 0);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9"), "0");
    EXPECT_EQ(env.db.rows("SELECT zel_deletes_row_id || ':' || deleted_at FROM zel.d9"), "1:4");
}

TEST(Db2StateMerge, TheNewStateSeesTheSourceWithTheBranchsChanges) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    const ZE_REGINFO reg = t9();
    // State 6, a child of 2, takes the branch of state 3 (outside 2's
    // lineage).
    ASSERT_EQ(DB_registered_table_copy_changes(env.conn, &reg, 6, u"3", u"0,1,2,6", u"3", u"0,1,2"),
              0);
    const std::map<int, int64_t> want = {{1, 0}, {2, 2}, {3, 0}, {4, 0}, {6, 0}, {9, 6}};
    EXPECT_EQ(view(env, {0, 1, 2, 6}), want);
    // The base row 5 is hidden by an entry of state 0, row 7 by one of the
    // state that wrote it.
    EXPECT_EQ(env.db.rows("SELECT zel_deletes_row_id || ':' || zel_state_id FROM zel.d9 WHERE "
                          "deleted_at = 6 ORDER BY 1"),
              "5:0 7:1");
    EXPECT_EQ(env.db.rows("SELECT objectid || ':' || val FROM zel.a9 WHERE zel_state_id = 6"),
              "9:90");
    // The source itself is as it was.
    EXPECT_EQ(view(env, {0, 1, 2}),
              (std::map<int, int64_t>{{1, 0}, {2, 2}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}}));
}
