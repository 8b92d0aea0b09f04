// Restoring rows by row id on the test cluster: a state's own edits of the
// chosen rows taken back (the rows look as in the parent state), and the
// newest change of each chosen row within a lineage taken back (the row
// shows its previous version), checked against a walk of the edits the
// tables hold afterwards.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Db2TreeTable.h"
#include "dbcatalog_cache.h"
#include "dbconn.h"
#include "dblog.h"
#include "dbregistry_restore.h"
#include "zelrecdefs.h"

namespace {

// The row values a lineage sees, from T9, A9 and D9: row -> value.
std::map<int, int> seen(db2test::TreeTableDb& env, const std::set<int64_t>& lineage) {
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
    for (const auto& [r, vs] : versions)
        for (const auto& [s, v] : vs) {
            bool hidden = false;
            for (const auto& [dr, ds, at] : deletes)
                hidden = hidden || (dr == r && ds == s && lineage.count(at));
            if (!hidden) {
                EXPECT_EQ(out.count(r), 0u) << "row " << r << " seen twice";
                out[r] = v;
            }
        }
    return out;
}

// The session's log files for the row-id logs of the restores.
struct LogSession {
    _DB_ConnectionRecord* conn;
    int rc;
    explicit LogSession(_DB_ConnectionRecord* c) : conn(c) {
        conn->server_id = 4242;
        rc = DB_log_init(conn);
    }
    ~LogSession() {
        DB_log_end(conn);
        db_log_release(conn);
    }
};

ZE_REGINFO t9() {
    ZE_REGINFO reg{};
    db2test::treeTableRegistration(nullptr, u"ZEL.T9", &reg);
    return reg;
}

// State 1 updates rows 2 and 4 and adds row 7; state 2 updates row 2 again,
// deletes row 3 and row 7; state 5 deletes row 4 (state 1's version).
const char* const kEdits =
    "INSERT INTO zel.a9 VALUES (2,21,1),(4,41,1),(7,70,1),(2,22,2); "
    "INSERT INTO zel.d9 VALUES (2,0,1),(4,0,1),(2,1,2),(3,0,2),(7,1,2),(4,1,5);";

} // namespace

TEST(Db2RowRestore, AStatesOwnEditsOfTheRowsAreTakenBack) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    LogSession logs(env.conn);
    ASSERT_EQ(logs.rc, 0);
    const ZE_REGINFO reg = t9();
    const auto parent = seen(env, {0, 1});
    auto two = seen(env, {0, 1, 2});
    const LONG rows[] = {2, 3, 6};
    ASSERT_EQ(DB_registered_table_restore_rows(env.conn, &reg, 2, rows, 3), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    ASSERT_EQ(db_commit_ddlsql(env.conn), 0);
    // Rows 2 and 3 look as in state 1; row 7 (not chosen) stays deleted;
    // row 6 was never touched.
    auto want = two;
    want[2] = parent.at(2);
    want[3] = parent.at(3);
    EXPECT_EQ(seen(env, {0, 1, 2}), want);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE zel_state_id = 2"), "0");
    EXPECT_EQ(env.db.rows("SELECT zel_deletes_row_id FROM zel.d9 WHERE deleted_at = 2"), "7");
    // Nothing of the rows in the state: nothing changes.
    const LONG none[] = {5};
    ASSERT_EQ(DB_registered_table_restore_rows(env.conn, &reg, 2, none, 1), 0);
    EXPECT_EQ(seen(env, {0, 1, 2}), want);
}

TEST(Db2RowRestore, TheNewestChangeInTheLineageIsTakenBack) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    LogSession logs(env.conn);
    ASSERT_EQ(logs.rc, 0);
    const ZE_REGINFO reg = t9();
    // In state 5's lineage (0 1 2 5): row 2's newest change is state 2's
    // update, row 4's state 5's delete, row 7's state 2's delete.
    const auto one = seen(env, {0, 1});
    auto five = seen(env, {0, 1, 2, 5});
    const LONG rows[] = {2, 4, 7};
    ASSERT_EQ(DB_registered_table_restore_rows_from_lineage_by_rowid(env.conn, &reg, 5, 0, rows, 3),
              0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    auto want = five;
    want[2] = one.at(2); // state 1's version again
    want[4] = one.at(4); // visible again
    want[7] = one.at(7);
    EXPECT_EQ(seen(env, {0, 1, 2, 5}), want);
    EXPECT_EQ(env.db.rows("SELECT count(*) FROM zel.a9 WHERE objectid = 2 AND zel_state_id = 2"),
              "0");
}

TEST(Db2RowRestore, ACopyMakesTheTargetSeeTheRowsAsTheSourceDoes) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    // State 1 updates row 2; state 4 updates row 2 its own way and deletes
    // row 3.
    ASSERT_TRUE(env.open("INSERT INTO zel.a9 VALUES (2,21,1),(2,24,4); INSERT INTO zel.d9 "
                         "VALUES (2,0,1),(2,0,4),(3,0,4);"))
        << env.db.why;
    LogSession logs(env.conn);
    ASSERT_EQ(logs.rc, 0);
    const ZE_REGINFO reg = t9();
    const auto one = seen(env, {0, 1});
    auto want = seen(env, {0, 4});
    const LONG rows[] = {2, 3, 6, 8}; // 8: a row neither state sees
    ASSERT_EQ(
        DB_registered_table_copy_state_rows(env.conn, &reg, 1, u"0,1", 0, 4, u"0,4", 4, rows, 4), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    for (int r : {2, 3, 6})
        want[r] = one.at(r);
    EXPECT_EQ(seen(env, {0, 4}), want);
    EXPECT_EQ(seen(env, {0, 1}), one);
    // The target's own version of row 2 went; the copies are the target's.
    EXPECT_EQ(env.db.rows("SELECT objectid || ':' || val FROM zel.a9 WHERE zel_state_id = 4 ORDER "
                          "BY 1"),
              "2:21 3:30 6:60");
    // The state selection read the layers cache (an instance close frees it).
    db_free_layers_cache(env.conn);
}
