// Failure paths of the call layer with the CLI's fault seam: the code each
// operation returns, the diagnostic it keeps and the lines it logs.

#include <string>

#include <gtest/gtest.h>

#include "Db2CliFaults.h"
#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"

using namespace db2cli;
using db2cli::faults::Call;
using db2test::Db2Conn;
using db2test::narrow;

namespace dbclif {

// Connects for each test and clears the injected faults after it. The faults belong to the call
// layer and not to one connection, so a leftover could strike the next test.
struct Db2CliFaults : ::testing::Test {
    Db2Conn conn;
    void SetUp() override {
        DB2_NEED_PG();
        DB_CliErrorRecord e = conn.connect();
        // Status 1 is accepted as connected too.
        ASSERT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
    }
    void TearDown() override { faults::clear(); }
    // Searches everything logged since the fixture was built, so rows of a table must differ in
    // function or state to be told apart.
    bool logged(const std::string& text) { return conn.text().find(text) != std::string::npos; }
};

} // namespace dbclif

using dbclif::Db2CliFaults;

// States of class 08 mean a lost connection and give -409; the other states in the table give -51.
// In both cases the handle keeps the state and the native code.
TEST_F(Db2CliFaults, DescriptorCallsLogTheirFailureAndTellALostConnection) {
    // One operation per row: the call that fails, its diagnostic, the
    // operation's code and the name in its two log lines.
    const struct {
        Call call;
        const char* state;
        int code;
        const char* function;
    } cases[] = {
        {Call::AllocStmt, "08S01", -409, "db_cli_allocate"},
        {Call::AllocStmt, "HY001", -51, "db_cli_allocate"},
        {Call::BindParameter, "HY009", -51, "db_cli_bind_by_pos"},
        {Call::BindParameter, "08003", -409, "db_cli_bind_output_by_pos"},
        {Call::BindCol, "HY003", -51, "db_cli_define_by_pos"},
        {Call::Fetch, "08S01", -409, "db_cli_fetch"},
        {Call::Fetch, "22003", -51, "db_cli_fetch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.function);
        SCOPED_TRACE(c.state);
        DB_CLI_DEF def;
        db_cli_init(conn.get(), &def);
        const std::string f = c.function;
        int32_t value = 0;
        int rc;
        if (c.call == Call::AllocStmt) {
            // Armed right before the call under test, so that this is the first allocation
            // counted.
            faults::failNth(c.call, 1, SQL_ERROR, c.state, -99, "no statement");
            rc = db_cli_allocate(&def);
        } else {
            // Preparing has to succeed first, so the fault is armed only after it.
            ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT 1 FROM sysibm.sysdummy1"), 0);
            faults::failNth(c.call, 1, SQL_ERROR, c.state, -99, "no statement");
            if (f == "db_cli_bind_by_pos")
                rc = db_cli_bind_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &value, 0, nullptr);
            else if (f == "db_cli_bind_output_by_pos")
                rc = db_cli_bind_output_by_pos(&def, SQL_C_SLONG, SQL_INTEGER, 0, &value, 0,
                                               nullptr);
            else if (f == "db_cli_define_by_pos")
                rc = db_cli_define_by_pos(&def, SQL_C_SLONG, &value, 0, nullptr);
            else {
                // A fetch needs an executed statement; the armed fault waits for Fetch and lets
                // this execution pass.
                ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
                rc = db_cli_fetch(&def);
            }
        }
        EXPECT_EQ(rc, c.code);
        EXPECT_EQ(narrow(def.sqlstate), c.state);
        EXPECT_EQ(def.native_error, -99);
        // For the first fetch row the text is "db_cli_fetch: -99, 08S01", a line feed, then
        // "db_cli_fetch: no statement" and another line feed.
        EXPECT_TRUE(logged(f + ": -99, " + c.state + "\n" + f + ": no statement\n")) << conn.text();
        // The counters moved on although the call failed.
        if (f == "db_cli_bind_by_pos" || f == "db_cli_bind_output_by_pos") {
            EXPECT_EQ(def.bind_count, 1);
        }
        if (f == "db_cli_define_by_pos") {
            EXPECT_EQ(def.define_count, 1);
        }
        // Each row starts with a new handle and no armed fault, so the counters begin at 0 again.
        db_cli_free(&def);
        faults::clear();
    }
}

// The result follows the SQLSTATE and not the call's return value: 01504 comes with SQL_ERROR and
// still gives 0. A 40001 has no code of its own here and falls under -51.
TEST_F(Db2CliFaults, ExecutionFailuresMapTheirStates) {
    const struct {
        const char* state;
        int32_t native;
        int code;
    } cases[] = {{"42S02", -204, -37}, {"08S01", -30081, -409}, {"01504", 0, 0},
                 {"42502", -551, -25}, {"HY000", -444, -51},    {"40001", -911, -51}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        DB_CLI_DEF def;
        db_cli_init(conn.get(), &def);
        ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT 1 FROM sysibm.sysdummy1"), 0);
        faults::failNth(Call::Execute, 1, SQL_ERROR, c.state, c.native);
        EXPECT_EQ(db_cli_execute_stmt(&def, 1), c.code);
        // Logged only in verbose mode (the test's log is verbose).
        EXPECT_TRUE(logged("db_cli_execute_stmt: " + std::to_string(c.native) + ", " + c.state +
                           "\ndb_cli_execute_stmt: injected failure\n"));
        db_cli_free(&def);
        faults::clear();
    }
    // Checked once after the loop, so it shows that some row brought the warning, not which one.
    EXPECT_TRUE(logged("Warning: Check existence of ZEL stored procedure libraries"));
}

TEST_F(Db2CliFaults, CursorExecutionAndTransactionFailures) {
    SQLHSTMT cursor = nullptr;
    // One prepared cursor serves all the execution cases, as an injected failure must leave it
    // usable for the next.
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor, u"SELECT 1 FROM sysibm.sysdummy1"), 0);
    SQLULEN rows = 0;
    const struct {
        const char* state;
        int code;
    } exec_cases[] = {{"42S22", -38}, {"37000", -42}, {"42502", -25},  {"42S02", -37},
                      {"42710", -62}, {"42S11", -63}, {"08S01", -409}, {"23505", -51}};
    // The table gives each kind of failure its own code, with -51 for a state such as 23505 that
    // has none. The second message field must hold the bare SQLSTATE.
    for (const auto& c : exec_cases) {
        faults::failNth(Call::Execute, 1, SQL_ERROR, c.state, -1);
        EXPECT_EQ(db_odbc_execute_stmt(conn.get(), cursor, 1, 1, &rows, DB_EXEC_NO_COMMIT), c.code)
            << c.state;
        EXPECT_EQ(narrow(conn->xerr.err_msg2), c.state);
        faults::clear();
    }
    // An invalid handle and no data at execution get messages of their own.
    faults::failNth(Call::Execute, 1, SQL_INVALID_HANDLE, "", 0);
    EXPECT_EQ(db_odbc_execute_stmt(conn.get(), cursor, 1, 1, &rows, DB_EXEC_NO_COMMIT), -51);
    EXPECT_EQ(conn->xerr.ext_error, 112);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "db_odbc_execute_stmt::Invalid ODBC handle (-2)\n");
    faults::clear();
    // A failing fetch after a good execution.
    faults::failNth(Call::Fetch, 1, SQL_ERROR, "HY000", -7);
    EXPECT_EQ(db_odbc_execute_and_fetch(conn.get(), cursor, 1, 1, &rows), -51);
    EXPECT_EQ(narrow(conn->xerr.err_msg1), "db_odbc_execute_stmt:: SQLFetch failed for (-1) \n");
    faults::clear();
    db_close_cursor(&cursor);

    // A commit that fails: -51 and its two lines, on either connection.
    faults::failNth(Call::EndTran, 1, SQL_ERROR, "40001", -911, "deadlock");
    EXPECT_EQ(db_commit_ddlsql(conn.get()), -51);
    EXPECT_TRUE(logged("db_commit_ddlsql: -911, 40001\ndb_commit_ddlsql: deadlock\n"))
        << conn.text();
    faults::failNth(Call::EndTran, 1, SQL_ERROR, "08S01", -30081, "gone");
    // The variant for the second connection logs under the name without the 2.
    EXPECT_EQ(db_rollback_ddlsql2(conn.get()), -51);
    EXPECT_TRUE(logged("db_rollback_ddlsql: -30081, 08S01\ndb_rollback_ddlsql: gone\n"));
    // The rollback must leave the main connection handle current even when it fails, or later
    // statements would run on the other one.
    EXPECT_EQ(conn->hdbc, conn->main_hdbc);
    // Direct execution whose commit fails.
    faults::failNth(Call::EndTran, 1, SQL_ERROR, "40001", -911);
    // The statement itself succeeds, so the returned code can only come from the commit.
    EXPECT_EQ(db_execute_ddlsql(conn.get(), u"SELECT 1 FROM sysibm.sysdummy1", 1, 1), -51);
    faults::failNth(Call::EndTran, 1, SQL_ERROR, "08S01", -30081);
    // Here the state of the failed commit decides: 08S01 gives -409 and is kept in the second
    // message field.
    EXPECT_EQ(db_odbc_execute_ddlsql(conn.get(), u"SELECT 1 FROM sysibm.sysdummy1", 1, 1), -409);
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "08S01");
}

TEST_F(Db2CliFaults, AFailingSecondConnectReportsItsOwnDiagnostic) {
    // The fixture's connection is already open, so a new one is needed to go through the connect
    // again.
    Db2Conn other;
    // The main connect is the first, the second connect the next.
    faults::failNth(Call::Connect, 2, SQL_ERROR, "08004", -1013, "second refused");
    DB_CliErrorRecord e = other.connect();
    // A refused connect gives -51 even for a state of class 08, unlike the -409 of calls on an
    // open connection.
    EXPECT_EQ(e.status, -51);
    EXPECT_EQ(narrow(e.sqlstate), "08004");
    EXPECT_EQ(narrow(e.message), "second refused");
    EXPECT_EQ(other->xerr.ext_error, -1013);
    // The function path that fails ends the connect too.
    faults::clear();
    Db2Conn third;
    // The first direct execution during a connect sets the function path; its failure must fail
    // the whole connect.
    faults::failNth(Call::ExecDirect, 1, SQL_ERROR, "42501", -551, "no path");
    e = third.connect();
    EXPECT_EQ(e.status, -51);
    EXPECT_EQ(narrow(e.sqlstate), "42501");
}
