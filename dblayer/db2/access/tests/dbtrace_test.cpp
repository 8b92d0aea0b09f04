// The session and statement trace on the test cluster: the trace tables
// made ready, the trace commands caught, session rows with their figures
// and statement rows with their texts.

#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbcli.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbinstance_road.h"
#include "dbtrace.h"

using namespace db2cli;
using db2test::Db2Conn;
using db2test::Db2TestDb;

namespace {

class Db2Trace : public ::testing::Test {
  protected:
    Db2Conn conn;

    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_EQ(conn.connect().status, 0);
        // The copy length is the size of the source field, so the target must be at least as
        // large.
        std::memcpy(conn->current_database, conn->database_name, sizeof conn->database_name);
        WCHAR user[DB_NAME_UNITS + 1];
        ASSERT_EQ(DB_instance_get_real_user(conn.get(), user), 0);
        // The trace rows of this connection carry this id, and the queries below pick them out by
        // it.
        conn->zel_id = 7;
    }
    // This also runs when the setup failed, hence the test for an open connection. The variable is
    // removed so that no later test in the process starts with tracing on.
    void TearDown() override {
        db_session_trace_free(conn.get());
        unsetenv("ZELSERVERTRACE");
        // The trace tables are the instance's: the other tests find none.
        if (conn.connected) {
            // The connection is closed before the tables are dropped, because a transaction still
            // open on them would hold locks that the drop has to wait for.
            db_disconnect(conn.get());
            Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.zel_trace_session, zel.zel_sql_trace");
        }
    }

    // The query runs on the test database's own connection, so it sees only what the traced
    // connection has committed.
    std::string q(const std::string& sql) { return Db2TestDb::get().value(sql); }

    // One statement through the call layer, as a client's would run.
    void run(const char16_t* text) {
        DB_CLI_DEF def;
        db_cli_init(conn.get(), &def);
        EXPECT_EQ(db_cli_prepare_stmt(&def, text), 0);
        const int rc = db_cli_execute_stmt(&def, 1);
        // A statement without a result, such as the DELETE below, may answer that there are no
        // rows, which is no failure here.
        EXPECT_TRUE(rc == 0 || rc == DB_CLI_NO_ROWS) << rc;
        while (db_cli_fetch(&def) == 0) {
        }
        db_cli_free(&def);
    }
};

TEST_F(Db2Trace, TheLevelComesFromTheEnvironment) {
    // Text that is not a number and negative values both give level 1, and anything above 2 is cut
    // to 2. A value of 0 still starts a trace, only at level 0; just an unset variable means no
    // trace.
    const struct {
        const char* value;
        int level;
    } cases[] = {{"nightly", 1}, {"-3", 1}, {"0", 0}, {"2", 2}, {"7", 2}};
    for (const auto& c : cases) {
        setenv("ZELSERVERTRACE", c.value, 1);
        ASSERT_EQ(S_check_session_trace(conn.get()), 0) << c.value;
        ASSERT_TRUE(db_session_trace_active(conn.get())) << c.value;
        EXPECT_EQ(conn->session_trace->level, c.level) << c.value;
        EXPECT_EQ(conn->sql_stats->mode, c.level) << c.value;
        // Freeing the trace makes the next round read the variable afresh.
        db_session_trace_free(conn.get());
    }
    unsetenv("ZELSERVERTRACE");
    EXPECT_EQ(S_check_session_trace(conn.get()), 0);
    EXPECT_FALSE(db_session_trace_active(conn.get()));
}

TEST_F(Db2Trace, OnlyThisConnectionsOldRowsGoAndAnOlderLayoutIsMadeAnew) {
    // The old table gets the owner zel because PostgreSQL lets only an owner or superuser drop a
    // table, and the layer has to replace it.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "DROP TABLE IF EXISTS zel.zel_trace_session; DROP TABLE IF EXISTS zel.zel_sql_trace;"
        "CREATE TABLE zel.zel_sql_trace (user_id INTEGER, text TEXT);"
        "ALTER TABLE zel.zel_sql_trace OWNER TO zel"));
    ASSERT_EQ(db_session_trace_init(conn.get(), 1), 0);
    db_session_trace_free(conn.get());
    // The rows are added between two starts of the trace. The second start removes both rows of
    // connection 7 and leaves the one of connection 8.
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.zel_trace_session (zel_id, session_id) "
                                      "VALUES (7, 1), (8, 1), (7, 2)"));
    ASSERT_EQ(db_session_trace_init(conn.get(), 1), 0);
    EXPECT_EQ(q("SELECT string_agg(zel_id::text, ',') FROM zel.zel_trace_session"), "8");
    // The statement table of the older layout was replaced by the current one.
    EXPECT_EQ(q("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' AND "
                "table_name = 'zel_sql_trace'"),
              "5");
}

TEST_F(Db2Trace, CommandsSwitchStatementLoggingAndRowsAreWritten) {
    ASSERT_TRUE(Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.zel_trace_session;"
                                      "DROP TABLE IF EXISTS zel.zel_sql_trace"));
    ASSERT_EQ(db_session_trace_init(conn.get(), 1), 0);
    run(u"SELECT 1 FROM SYSIBM.SYSDUMMY1");

    // OFF at level 1: a row of totals without a tag.
    const WCHAR* text = u"ZELSESSIONTRACE OFF";
    // The parser takes the address of the text pointer: a caught command is replaced by a harmless
    // query, so the caller can go on and execute whatever the pointer now holds.
    ASSERT_EQ(db_session_trace_parse_sql(conn.get(), &text), 0);
    EXPECT_EQ(std::u16string(text), u"SELECT 1 FROM SYSIBM.SYSDUMMY1");
    // concat_ws skips nulls, so the missing tag is spelled out to keep its place. The counts of 1
    // also show that the trace's own statements are not counted.
    EXPECT_EQ(q("SELECT concat_ws('|', session_id, coalesce(user_tag, 'NULL'), selects, parse, "
                "execute) FROM zel.zel_trace_session WHERE zel_id = 7"),
              "1|NULL|1|1|1");

    // Lower case is not a command.
    text = u"select 'zelsessiontrace on' from sysibm.sysdummy1";
    ASSERT_EQ(db_session_trace_parse_sql(conn.get(), &text), 0);
    EXPECT_EQ(std::u16string(text), u"select 'zelsessiontrace on' from sysibm.sysdummy1");

    // A leading call is accepted, the word after ON becomes the tag, and the level rises to 2,
    // which turns on the statement rows.
    text = u"call ZELSESSIONTRACE ON nightly";
    ASSERT_EQ(db_session_trace_parse_sql(conn.get(), &text), 0);
    EXPECT_EQ(std::u16string(text), u"SELECT 1 FROM SYSIBM.SYSDUMMY1");
    EXPECT_EQ(conn->session_trace->level, 2);
    run(u"SELECT count(*) FROM SYSIBM.SYSDUMMY1 WHERE 1 = 1");
    // This row comes from the other connection, so it is committed and the traced DELETE finds
    // something to remove. The id -1 keeps it apart from the trace's own rows.
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.zel_sql_trace (zel_id) VALUES (-1)"));
    run(u"DELETE FROM zel.zel_sql_trace WHERE zel_id = -1");
    ASSERT_EQ(db_commit_ddlsql(conn.get()), 0);
    text = u"ZELSESSIONTRACE OFF";
    ASSERT_EQ(db_session_trace_parse_sql(conn.get(), &text), 0);
    EXPECT_EQ(conn->session_trace->level, 1);

    // Statement numbers start at 1 within the run, and the type is 1 for the query and 4 for the
    // DELETE. The run number 100 is stored as user_id.
    EXPECT_EQ(q("SELECT string_agg(concat_ws('|', zel_id, user_id, sql_id, sql_type, text), ';' "
                "ORDER BY sql_id) FROM zel.zel_sql_trace"),
              "7|100|1|1|SELECT count(*) FROM SYSIBM.SYSDUMMY1 WHERE 1 = 1;"
              "7|100|2|4|DELETE FROM zel.zel_sql_trace WHERE zel_id = -1");
    // The run had one query and one DELETE, so selects is 1 while parse and execute are both 2.
    EXPECT_EQ(q("SELECT concat_ws('|', session_id, user_tag, user_id, selects, parse, execute) "
                "FROM zel.zel_trace_session WHERE session_id = 2"),
              "2|nightly|100|1|2|2");
    EXPECT_EQ(q("SELECT deletes FROM zel.zel_trace_session WHERE session_id = 2"), "1");
    // Nothing of the login reaches the trace.
    const std::string pw = Db2TestDb::get().password;
    EXPECT_EQ(q("SELECT count(*) FROM zel.zel_sql_trace WHERE strpos(text, '" + pw + "') > 0"),
              "0");
    EXPECT_EQ(
        q("SELECT count(*) FROM zel.zel_trace_session t WHERE strpos(t::text, '" + pw + "') > 0"),
        "0");

    // The next run has the next number; the close writes the last row.
    text = u"ZELSESSIONTRACE ON";
    ASSERT_EQ(db_session_trace_parse_sql(conn.get(), &text), 0);
    EXPECT_EQ(conn->session_trace->run_number, 101);
    // The row is written directly, without an OFF command. Its null tag shows that nightly did not
    // carry over from the run before.
    ASSERT_EQ(db_session_trace_insert(conn.get()), 0);
    EXPECT_EQ(q("SELECT concat_ws('|', coalesce(user_tag, 'NULL'), user_id) FROM "
                "zel.zel_trace_session WHERE session_id = 3"),
              "NULL|101");
}

TEST_F(Db2Trace, StatementRowsAreCommittedEveryThousand) {
    ASSERT_EQ(db_session_trace_init(conn.get(), 2), 0);
    DB_CLI_DEF def;
    db_cli_init(conn.get(), &def);
    // One prepared statement serves all executions, so rows are counted by execution and not by
    // prepare.
    ASSERT_EQ(db_cli_prepare_stmt(&def, u"SELECT 1 FROM SYSIBM.SYSDUMMY1"), 0);
    const auto visible = [&] {
        return q("SELECT count(*) FROM zel.zel_sql_trace WHERE zel_id = 7");
    };
    // The 998 rows stay in the open transaction, so the other connection still counts none.
    for (int i = 0; i < 998; ++i) {
        ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
        db_cli_close(&def);
    }
    EXPECT_EQ(visible(), "0");
    // The 999th row makes the next statement number 1,000: committed.
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    db_cli_close(&def);
    EXPECT_EQ(visible(), "999");
    // The thousandth row opens a new batch. It is written but not committed, and the visible count
    // stays at 999.
    ASSERT_EQ(db_cli_execute_stmt(&def, 1), 0);
    db_cli_free(&def);
    EXPECT_EQ(visible(), "999");
    // Every row carries the statement's text, also on re-execution.
    EXPECT_EQ(q("SELECT count(DISTINCT text) FROM zel.zel_sql_trace WHERE zel_id = 7"), "1");
}

} // namespace
