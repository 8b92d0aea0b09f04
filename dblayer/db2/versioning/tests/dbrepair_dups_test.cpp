// Duplicate rows and redundant deletes entries on the test cluster: a row
// id a version state sees twice gets the entry that hides its older copy
// (once, however many states see the pair), a repeated delete of the same
// row version goes, and the diagnosis counts both; each state's view is
// checked against a walk of the edits the tables hold afterwards.
#include <gtest/gtest.h>

#include <cstdlib>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "Db2TreeTable.h"
#include "dbconn.h"
#include "dblog.h"
#include "dbrepair_dups.h"
#include "zelrecdefs.h"

namespace {

// How often each row id is seen in a lineage, from T9, A9 and D9.
std::map<int, int> copies(db2test::TreeTableDb& env, const std::set<int64_t>& lineage) {
    std::vector<std::pair<int, int64_t>> versions;
    std::istringstream b(env.db.rows("SELECT objectid FROM zel.t9"));
    for (int r; b >> r;)
        versions.emplace_back(r, 0);
    std::istringstream a(env.db.rows("SELECT objectid || ' ' || zel_state_id FROM zel.a9"));
    for (int r; a >> r;) {
        int64_t s;
        a >> s;
        if (lineage.count(s))
            versions.emplace_back(r, s);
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
    for (const auto& [r, s] : versions) {
        bool hidden = false;
        for (const auto& [dr, ds, at] : deletes)
            hidden = hidden || (dr == r && ds == s && lineage.count(at));
        if (!hidden)
            ++out[r];
    }
    return out;
}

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

// Row 5 added again in state 1 without hiding its base row (seen twice by
// states 1, 2 and 5); row 7 added and deleted in state 1, and its deletion
// repeated in state 2.
const char* const kEdits = "INSERT INTO zel.a9 VALUES (5,51,1),(2,21,1),(7,70,1); "
                           "INSERT INTO zel.d9 VALUES (2,0,1),(7,1,1),(7,1,2);";

} // namespace

TEST(Db2Duplicates, SeenTwiceIsHiddenOnceAndRepeatedDeletesGo) {
    DB2_NEED_PG();
    db2test::TreeTableDb env;
    ASSERT_TRUE(env.open(kEdits)) << env.db.why;
    LogSession logs(env.conn);
    ASSERT_EQ(logs.rc, 0);
    ZE_REGINFO reg{};
    db2test::treeTableRegistration(nullptr, u"ZEL.T9", &reg);
    const int64_t states[] = {2, 5};
    const int64_t names[] = {0, 0};
    const WCHAR *t = u"ZEL.T9", *a = u"ZEL.A9", *d = u"ZEL.D9";
    EXPECT_EQ(copies(env, {0, 1, 2}).at(5), 2);

    int32_t dups = -1, redundant = -1;
    ASSERT_EQ(S_check_for_duplicates(env.conn, &reg, t, a, d, states, names, 2, &dups), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(dups, 2); // row 5 at each of the two states
    // The count written with NOT IN, and with a line feed after each line,
    // counts the same.
    for (const char* variable : {"ZELREPAIR_USE_NOT_IN_QRY", "ZELPRETTYSQL"}) {
        SCOPED_TRACE(variable);
        setenv(variable, "1", 1);
        dups = -1;
        EXPECT_EQ(S_check_for_duplicates(env.conn, &reg, t, a, d, states, names, 2, &dups), 0)
            << db2test::narrow(env.conn->xerr.err_msg1);
        EXPECT_EQ(dups, 2);
    }
    unsetenv("ZELREPAIR_USE_NOT_IN_QRY");
    unsetenv("ZELPRETTYSQL");
    ASSERT_EQ(S_check_for_redundant_deletes(env.conn, &reg, t, a, d, states, names, 2, &redundant),
              0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(redundant, 1);

    int32_t recreated = -1;
    ASSERT_EQ(db_fix_duplicate_rows(env.conn, &reg, t, a, d, states, names, 2, &recreated), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(recreated, 1);
    EXPECT_EQ(env.db.rows("SELECT zel_state_id || ':' || deleted_at FROM zel.d9 WHERE "
                          "zel_deletes_row_id = 5"),
              "0:1");
    int32_t removed = -1;
    ASSERT_EQ(S_delete_redundant_deletes(env.conn, &reg, t, a, d, states, names, 2, &removed), 0)
        << db2test::narrow(env.conn->xerr.err_msg1);
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(env.db.rows("SELECT deleted_at FROM zel.d9 WHERE zel_deletes_row_id = 7"), "1");
    for (const std::set<int64_t>& l :
         {std::set<int64_t>{0, 1}, {0, 1, 2}, {0, 1, 2, 5}, {0, 1, 3}, {0, 4}})
        for (const auto& [row, n] : copies(env, l))
            EXPECT_EQ(n, 1) << "row " << row;
    // Nothing left to do.
    ASSERT_EQ(db_fix_duplicate_rows(env.conn, &reg, t, a, d, states, names, 2, &recreated), 0);
    EXPECT_EQ(recreated, 0);
    ASSERT_EQ(S_check_for_redundant_deletes(env.conn, &reg, t, a, d, states, names, 2, &redundant),
              0);
    EXPECT_EQ(redundant, 0);
}
