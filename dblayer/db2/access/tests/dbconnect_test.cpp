// The two connections on the test cluster: connect and disconnect, the
// driver checks, refused logins and databases, direct execution, the second
// connection's own transactions, cursors, a lost connection.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dberror.h"

using namespace db2cli;
using db2test::Db2Conn;
using db2test::Db2TestDb;
using db2test::narrow;

namespace {

struct ZelDatabaseEnv {
    std::string old;
    bool had = false;
    explicit ZelDatabaseEnv(const char* value) {
        if (const char* v = std::getenv("ZEL_DATABASE")) {
            had = true;
            old = v;
        }
        if (value)
            setenv("ZEL_DATABASE", value, 1);
        else
            unsetenv("ZEL_DATABASE");
    }
    ~ZelDatabaseEnv() {
        if (had)
            setenv("ZEL_DATABASE", old.c_str(), 1);
        else
            unsetenv("ZEL_DATABASE");
    }
};

// The number of sessions of the test database under the user zel, once it
// is the one wanted or two seconds have passed: a session whose client has
// left ends a moment later.
int sessions(int wanted) {
    const Db2TestDb& db = Db2TestDb::get();
    int count = -1;
    for (int tries = 0; tries < 400 && count != wanted; ++tries) {
        if (tries > 0)
            usleep(5000);
        count = std::atoi(db.value("SELECT count(*) FROM pg_stat_activity WHERE datname = '" +
                                   db.database + "' AND usename = 'zel'")
                              .c_str());
    }
    return count;
}

} // namespace

TEST(Db2Connect, BothConnectionsOpenWithAutocommitOffAndCloseAgain) {
    DB2_NEED_PG();
    const int before = sessions(0);
    {
        Db2Conn conn;
        DB_CliErrorRecord e = conn.connect();
        ASSERT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
        EXPECT_NE(conn->main_hdbc, nullptr);
        EXPECT_NE(conn->second_hdbc, nullptr);
        EXPECT_NE(conn->main_hdbc, conn->second_hdbc);
        EXPECT_EQ(conn->hdbc, conn->main_hdbc);
        EXPECT_EQ(conn->driver_initialized, 1);
        EXPECT_EQ(narrow(conn->literal_prefix), "'");
        EXPECT_EQ(narrow(conn->literal_suffix), "'");
        EXPECT_EQ(conn->db_codepage, 1208);
        EXPECT_EQ(conn->utf8, 1);
        EXPECT_EQ(sessions(before + 2), before + 2);
        // Every driver check passed.
        EXPECT_EQ(conn.text().find("Driver does not have"), std::string::npos) << conn.text();

        // Autocommit is off on both: a row written on the main connection
        // and one on the second are not seen until each commits.
        ASSERT_EQ(db_execute_ddlsql(conn.get(), u"CREATE TABLE zel.ac (n INTEGER)", 1, 1), 0);
        ASSERT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.ac VALUES (1)", 1, 0), 0);
        ASSERT_EQ(db_execute_ddlsql2(conn.get(), u"INSERT INTO zel.ac VALUES (2)", 1, 0), 0);
        EXPECT_EQ(conn->hdbc, conn->main_hdbc);
        const Db2TestDb& db = Db2TestDb::get();
        EXPECT_EQ(db.value("SELECT count(*) FROM zel.ac"), "0");
        ASSERT_EQ(db_commit_ddlsql2(conn.get()), 0);
        EXPECT_EQ(db.value("SELECT string_agg(n::text, ',') FROM zel.ac"), "2");
        ASSERT_EQ(db_rollback_ddlsql(conn.get()), 0);
        EXPECT_EQ(db.value("SELECT string_agg(n::text, ',') FROM zel.ac"), "2");
        ASSERT_EQ(db_execute_ddlsql(conn.get(), u"DROP TABLE zel.ac", 1, 1), 0);

        DB_CliErrorRecord d = db_disconnect(conn.get());
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(conn->main_hdbc, nullptr);
        EXPECT_EQ(conn->second_hdbc, nullptr);
        EXPECT_EQ(conn->hdbc, nullptr);
    }
    EXPECT_EQ(sessions(before), before);
}

TEST(Db2Connect, AFailingDriverCheckIsAWarning) {
    DB2_NEED_PG();
    // A connection handle that never connected answers no information.
    Db2Conn conn;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &conn->main_henv)));
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, conn->main_henv, &conn->main_hdbc)));
    db_use_main_connection(conn.get());
    DB_CliErrorRecord e = S_db_init(conn.get());
    const std::string log = conn.text();
    EXPECT_NE(log.find("Driver does not have required level 1 ODBC API support.\n"),
              std::string::npos)
        << log;
    // The checks end at the first failure; the literal query then fails too.
    EXPECT_EQ(log.find("required core ODBC grammar"), std::string::npos);
    EXPECT_NE(log.find("DB_init error -1\n"), std::string::npos) << log;
    EXPECT_NE(e.status, 0);
    EXPECT_EQ(conn->driver_initialized, 1);
    // Handles of a connect that never happened are released all the same;
    // so is an environment without its connection handle.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &conn->second_henv)));
    DB_CliErrorRecord d = db_disconnect(conn.get());
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(conn->main_hdbc, nullptr);
    EXPECT_EQ(conn->main_henv, nullptr);
    EXPECT_EQ(conn->second_henv, nullptr);
}

TEST(Db2Connect, RefusedLoginsAndDatabases) {
    DB2_NEED_PG();
    {
        // A wrong password: -51 with SQLSTATE 08001, which the instance
        // open turns into -9.
        Db2Conn conn;
        const std::string wrong = "not-the-password";
        DB_CliErrorRecord e = conn.connect("zel", &wrong);
        EXPECT_EQ(e.status, -51);
        EXPECT_EQ(narrow(e.sqlstate), "08001");
        EXPECT_EQ(conn->xerr.zel_error, -51);
        EXPECT_EQ(narrow(conn->xerr.err_msg2), "08001");
    }
    {
        // A data source whose database does not exist: 08004 (-158).
        Db2Conn conn;
        std::u16string name = db2test::w(Db2TestDb::kMissing);
        std::memcpy(conn->database_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
        DB_CliErrorRecord e = conn.connect("zel", nullptr, Db2TestDb::kMissing);
        EXPECT_EQ(e.status, -51);
        EXPECT_EQ(narrow(e.sqlstate), "08004");
    }
    {
        // Another database than the instance's: -162, nothing allocated;
        // "null=database" names the instance's, but only in this case.
        Db2Conn conn;
        DB_CliErrorRecord e = conn.connect("zel", nullptr, "otherdb");
        EXPECT_EQ(e.status, -162);
        EXPECT_EQ(conn->main_henv, nullptr);
        e = conn.connect("zel", nullptr, "NULL=DATABASE");
        EXPECT_EQ(e.status, -162);
        e = conn.connect("zel", nullptr, "null=database");
        EXPECT_TRUE(e.status == 0 || e.status == 1) << narrow(e.message);
    }
    {
        // An operating-system login is refused on a brokered connection.
        Db2Conn conn;
        conn->brokered = 1;
        const std::string none;
        DB_CliErrorRecord e = conn.connect("", &none);
        EXPECT_EQ(e.status, -9);
        EXPECT_NE(conn.text().find("Operating system authentication not supported"),
                  std::string::npos);
        EXPECT_EQ(conn->main_henv, nullptr);
    }
}

TEST(Db2Connect, AnEmptyDatabaseNamesTheDefaultAlias) {
    DB2_NEED_PG();
    for (const char* alias : {static_cast<const char*>(nullptr), "t_zeldb2_missing"}) {
        ZelDatabaseEnv env(alias);
        Db2Conn conn;
        WCHAR dbname[DB_DBNAME_UNITS] = {0};
        std::u16string pw = db2test::w(Db2TestDb::get().password);
        DB_CliErrorRecord e = db_connect(conn.get(), u"zel", pw.c_str(), dbname);
        EXPECT_EQ(narrow(dbname), alias ? alias : "zel");
        // Neither is a data source that leads to a database here.
        EXPECT_EQ(e.status, -51);
    }
}

TEST(Db2Connect, DirectExecutionMapsItsFailures) {
    DB2_CONNECTED(conn);
    db_execute_ddlsql(conn.get(), u"DROP TABLE zel.dx", 0, 1);
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"CREATE TABLE zel.dx (id INTEGER PRIMARY KEY)", 1, 1),
              0);
    const struct {
        const char16_t* text;
        int code;
    } cases[] = {
        {u"DROP TABLE zel.no_such_table", -37},
        {u"CREATE TABLE zel.dx (id INTEGER)", -62},
        {u"SELECT no_such_column FROM zel.dx", -38},
        {u"INSERT INTO zel.dx VALUES (1)", 0},
        {u"INSERT INTO zel.dx VALUES (1)", -62},
        {u"DELETE FROM zel.dx WHERE id = 2", 100},
        {u"UPDATE zel.dx SET id = 3 WHERE id = 1", 0},
        {u"SELEKT 1", -64},
        {u"SELECT 1 / 0 FROM zel.dx", -51},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(db_execute_ddlsql(conn.get(), c.text, 1, 1), c.code) << narrow(c.text);
        if (c.code == 0) {
            EXPECT_EQ(conn->last_row_count, 1) << narrow(c.text);
        }
    }
    // The integrity failure was recorded: -51 with the DBMS's code.
    EXPECT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.dx VALUES (3)", 1, 1), -62);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_EQ(conn->xerr.ext_error, -803);
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "23505");
    EXPECT_NE(conn.text().find("db_execute_ddlsql SQL Stmt: <SELECT 1 / 0 FROM zel.dx>\n"),
              std::string::npos);

    // No row touched: 100, and the transaction is still committed.
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.dx VALUES (8)", 1, 0), 0);
    EXPECT_EQ(db_execute_ddlsql(conn.get(), u"DELETE FROM zel.dx WHERE id = 99", 1, 1), 100);
    EXPECT_EQ(Db2TestDb::get().value("SELECT count(*) FROM zel.dx WHERE id = 8"), "1");
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"DELETE FROM zel.dx WHERE id = 8", 1, 1), 0);

    // Without a prepare.
    EXPECT_EQ(db_odbc_execute_ddlsql(conn.get(), u"DROP TABLE zel.no_such_table", 1, 1), -37);
    EXPECT_EQ(db_odbc_execute_ddlsql(conn.get(), u"DELETE FROM zel.dx WHERE id = 99", 1, 1), 0);
    EXPECT_EQ(db_odbc_execute_ddlsql(conn.get(), u"UPDATE zel.dx SET id = 4 WHERE id = 3", 1, 1),
              0);
    EXPECT_EQ(conn->last_row_count, 1);
    EXPECT_EQ(Db2TestDb::get().value("SELECT id FROM zel.dx"), "4");
    DB_instance_clear_xerr(conn.get());
    db_odbc_set_xerr(conn.get());
    EXPECT_EQ(conn->xerr.zel_error, -51);
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"DROP TABLE zel.dx", 1, 1), 0);
}

TEST(Db2Connect, DdlOnTheSecondConnectionStaysWhenTheMainRollsBack) {
    DB2_CONNECTED(conn);
    db_execute_ddlsql2(conn.get(), u"DROP TABLE zel.keep2", 0, 1);
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"CREATE TABLE zel.main1 (n INTEGER)", 1, 1), 0);
    // In the client's transaction: a row on the main connection, a table
    // made and filled on the second, committed at once.
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.main1 VALUES (1)", 1, 0), 0);
    ASSERT_EQ(db_execute_ddlsql2(conn.get(), u"CREATE TABLE zel.keep2 (n INTEGER)", 1, 1), 0);
    ASSERT_EQ(db_odbc_execute_ddlsql2(conn.get(), u"INSERT INTO zel.keep2 VALUES (7)", 1, 1), 0);
    // A descriptor made for the second connection runs there.
    DB_CLI_DEF def;
    db_cli_init2(conn.get(), &def);
    EXPECT_EQ(def.hdbc, conn->second_hdbc);
    EXPECT_EQ(conn->hdbc, conn->main_hdbc);
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"INSERT INTO zel.keep2 VALUES (8)"), 0);
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    db_cli_free(&def);
    ASSERT_EQ(db_commit_ddlsql2(conn.get()), 0);
    ASSERT_EQ(db_transaction_rollback(conn.get()), 0);
    const Db2TestDb& db = Db2TestDb::get();
    EXPECT_EQ(db.value("SELECT count(*) FROM zel.main1"), "0");
    EXPECT_EQ(db.value("SELECT string_agg(n::text, ',' ORDER BY n) FROM zel.keep2"), "7,8");
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"DROP TABLE zel.main1", 1, 1), 0);
    ASSERT_EQ(db_execute_ddlsql2(conn.get(), u"DROP TABLE zel.keep2", 1, 1), 0);
}

TEST(Db2Connect, CursorsExecuteInTheirModes) {
    DB2_CONNECTED(conn);
    db_execute_ddlsql(conn.get(), u"DROP TABLE zel.cur", 0, 1);
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"CREATE TABLE zel.cur (n INTEGER)", 1, 1), 0);
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"INSERT INTO zel.cur VALUES (1), (2), (3)", 1, 1), 0);
    SQLHSTMT cursor = nullptr;
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor, u"SELECT n FROM zel.cur ORDER BY n"), 0);
    int32_t n = 0;
    SQLLEN ind = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindCol(cursor, 1, SQL_C_SLONG, &n, 0, &ind)));
    SQLULEN rows = 0;
    EXPECT_EQ(db_odbc_execute_and_fetch(conn.get(), cursor, 1, 1, &rows), 0);
    EXPECT_EQ(rows, 1u);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(db_odbc_fetch(cursor, 1, &rows), 0);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(db_odbc_fetch(cursor, 1, &rows), 0);
    EXPECT_EQ(db_odbc_fetch(cursor, 1, &rows), DB_CURSOR_NO_DATA);
    db_close_cursor(&cursor);
    // Past the last row at once.
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor, u"SELECT n FROM zel.cur WHERE n > 5"), 0);
    EXPECT_EQ(db_odbc_execute_and_fetch(conn.get(), cursor, 1, 1, &rows), DB_CURSOR_NO_DATA);
    db_close_cursor(&cursor);
    // A failing execution: the mapped code and the recorded diagnostic.
    ASSERT_EQ(db_open_parse(conn.get(), nullptr, &cursor, u"INSERT INTO zel.cur VALUES (1 / ?)"),
              0);
    int32_t zero = 0;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLBindParameter(cursor, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER,
                                               0, 0, &zero, 0, nullptr)));
    EXPECT_EQ(db_odbc_execute_nrows(conn.get(), cursor, 1, DB_EXEC_NO_COMMIT), -51);
    EXPECT_EQ(conn->xerr.zel_error, -51);
    EXPECT_FALSE(narrow(conn->xerr.err_msg1).empty());
    db_close_cursor(&cursor);
    db_rollback_ddlsql(conn.get());
    ASSERT_EQ(db_execute_ddlsql(conn.get(), u"DROP TABLE zel.cur", 1, 1), 0);
}

TEST(Db2Connect, AKilledBackendIsALostConnection) {
    DB2_CONNECTED(conn);
    const Db2TestDb& db = Db2TestDb::get();
    ASSERT_TRUE(db.exec("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = '" +
                        db.database + "' AND usename = 'zel'"));
    // Each road notices it: a prepare first, direct execution, a
    // descriptor's prepare (-51, the diagnostic says lost) and execution.
    EXPECT_EQ(db_execute_ddlsql(conn.get(), u"DELETE FROM sysibm.sysdummy1", 1, 1), -409);
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "08S01");
    EXPECT_EQ(db_odbc_execute_ddlsql(conn.get(), u"DELETE FROM sysibm.sysdummy1", 1, 1), -409);
    EXPECT_EQ(narrow(conn->xerr.err_msg2), "08S01");
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    EXPECT_EQ(db_cli_prepare_stmt(&def, u"SELECT 1 FROM sysibm.sysdummy1"), -51);
    EXPECT_EQ(db_cli_connection_failed(&def), 1) << narrow(def.sqlstate);
    db_cli_free(&def);
    EXPECT_EQ(db_execute_ddlsql(conn.get(), u"DELETE FROM sysibm.sysdummy1", 1, 1), -409);
    EXPECT_EQ(db_odbc_execute_ddlsql2(conn.get(), u"DELETE FROM sysibm.sysdummy1", 1, 1), -409);
    // The disconnect still succeeds and releases both connections.
    DB_CliErrorRecord d = db_disconnect(conn.get());
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(conn->main_hdbc, nullptr);
    EXPECT_EQ(conn->second_hdbc, nullptr);
}
