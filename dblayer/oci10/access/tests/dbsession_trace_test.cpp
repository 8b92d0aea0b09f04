// The session trace against the test cluster: its tables made (or emptied),
// a client's switch statements starting and ending runs, the statements of a
// run written with their text, the session rows of a run and of the whole
// session, and the trace of a connection opened with ZELSERVERTRACE.

#include <cstdlib>
#include <string>

#include "InstanceTestEnv.h"
#include "dbinstance_io.h"
#include "dbsession_trace.h"

using namespace insttest;

namespace {

// A statement of the layer's session, counted by the trace.
void select(Layer& c, const char16_t* sql) {
    DB_SDA_DEF sda;
    db_sda_init(c.get(), &sda);
    sda.ndfn_cols = 1;
    int32_t v = 0;
    ASSERT_EQ(db_sda_prepare_stmt(&sda, sql), 0);
    ASSERT_EQ(db_sda_define_by_pos(&sda, 1, &v, 4, oradrv::ext::INT, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&sda, 1), 0);
    db_sda_free(&sda);
}

const char* const kTraceTables[] = {"TABLE zel.velzel_trace_session", "TABLE zel.velzel_sql_trace"};

} // namespace

TEST(SessionTrace, RunsAreSwitchedByTheClientAndWriteTheirStatementsAndCounters) {
    ORA_NEED_PG();
    startWithout({kTraceTables[0], kTraceTables[1]});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    ASSERT_EQ(as(c, "CREATE TABLE velzel_sql_trace (x int)"), 0); // a stale table is emptied
    ASSERT_EQ(as(c, "DROP TABLE velzel_sql_trace"), 0);
    _DB_ConnectionRecord* conn = c.get();
    ASSERT_EQ(db_session_trace_init(&conn, 1), 0);
    ASSERT_NE(c->trace, nullptr);
    EXPECT_EQ(c->trace->session_row, 1);
    EXPECT_EQ(one("SELECT count(*) FROM zel.velzel_trace_session"), "0");

    // Another statement goes to the DBMS as it is.
    WCHAR plain[] = u"SELECT 1 FROM DUAL WHERE 'ZELSESSIONTRACE' IS NOT NULL";
    WCHAR* text = plain;
    EXPECT_EQ(db_session_trace_parse_sql(c.get(), &text), 0);
    EXPECT_EQ(text, plain);
    select(c, u"SELECT 7 FROM DUAL"); // before the run: in the session's totals only

    // The switch: the tag is the rest of the statement, quote and all.
    WCHAR on[] = u"SELECT 'ZELSESSIONTRACE ON roads run' FROM DUAL";
    text = on;
    ASSERT_EQ(db_session_trace_parse_sql(c.get(), &text), 0);
    EXPECT_EQ(std::u16string(text), u"SELECT 1 FROM DUAL");
    EXPECT_EQ(c->trace->mode, 2);
    EXPECT_EQ(c->trace->run_id, 100);
    EXPECT_EQ(std::string(c->trace->user_tag), "roads run' FROM DUAL");
    select(c, u"SELECT 1 FROM DUAL");
    select(c, u"SELECT 2 FROM DUAL");
    EXPECT_EQ(one("SELECT string_agg(user_id || ':' || sql_id || ':' || sql_type || ':' || text, "
                  "'|' ORDER BY sql_id) FROM zel.velzel_sql_trace"),
              "100:1:1:SELECT 1 FROM DUAL|100:2:1:SELECT 2 FROM DUAL");

    WCHAR off[] = u"SELECT 'ZELSESSIONTRACE OFF' FROM DUAL";
    text = off;
    ASSERT_EQ(db_session_trace_parse_sql(c.get(), &text), 0);
    EXPECT_EQ(std::u16string(text), u"SELECT 1 FROM DUAL");
    EXPECT_EQ(c->trace->mode, 1);
    // The run's row: its own two selects; the trace's inserts are not among
    // the statements.
    EXPECT_EQ(one("SELECT session_id || ':' || user_id || ':' || user_tag || ':' || selects || "
                  "':' || execute FROM zel.velzel_trace_session"),
              "1:100:roads run' FROM DUAL:2:2");
    EXPECT_EQ(one("SELECT count(*) FROM zel.velzel_sql_trace WHERE text LIKE '%VELZEL%'"), "0");

    // The session's last row: its totals, without a tag.
    select(c, u"SELECT 3 FROM DUAL");
    ASSERT_EQ(db_session_trace_insert(c.get(), &c->trace), 0);
    EXPECT_EQ(one("SELECT session_id || ':' || user_id || ':' || COALESCE(user_tag, 'null') || "
                  "':' || selects FROM zel.velzel_trace_session WHERE session_id = 2"),
              "2:100:null:4");
    db_session_trace_free(c.get());
    EXPECT_EQ(c->trace, nullptr);
    db_sql_trace_insert_hook = nullptr;
    startWithout({kTraceTables[0], kTraceTables[1]});
}

TEST(SessionTrace, AConnectionOpenedWithTheVariableWritesItsRowWhenItCloses) {
    ORA_NEED_PG();
    const std::u16string password = passwordOf("zel");
    auto open = [&](_DB_ConnectionRecord** conn) {
        return DB_instance_open(nullptr, u"ZEL", u"zel", u"zel", password.c_str(), nullptr, 0, conn,
                                nullptr);
    };
    // What a connection of the same database finds.
    auto rows = [&](const char16_t* sql) {
        _DB_ConnectionRecord* reader = nullptr;
        EXPECT_EQ(open(&reader), 0);
        DB_SDA_DEF sda;
        db_sda_init(reader, &sda);
        sda.ndfn_cols = 1;
        int32_t n = -1;
        int rc = db_sda_prepare_stmt(&sda, sql);
        if (rc == 0)
            rc = db_sda_define_by_pos(&sda, 1, &n, 4, oradrv::ext::INT, nullptr, nullptr, nullptr);
        if (rc == 0)
            rc = db_sda_execute_and_fetch(&sda, 1);
        db_sda_free(&sda);
        DB_instance_close(reader);
        return rc == 0 ? n : -rc;
    };
    _DB_ConnectionRecord* conn = nullptr;
    setenv("ZELSERVERTRACE", "1", 1);
    const int rc = open(&conn);
    unsetenv("ZELSERVERTRACE");
    ASSERT_EQ(rc, 0);
    ASSERT_NE(conn->trace, nullptr);
    EXPECT_EQ(conn->trace->mode, 1);
    EXPECT_EQ(DB_instance_close(conn), 0);
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM VELZEL_TRACE_SESSION WHERE session_id = 1 AND user_tag "
                   u"IS NULL AND selects > 0"),
              1);
    db_sql_trace_insert_hook = nullptr;
    // Without the variable nothing is traced: the tables are left as they are.
    conn = nullptr;
    ASSERT_EQ(open(&conn), 0);
    EXPECT_EQ(conn->trace, nullptr);
    EXPECT_EQ(DB_instance_close(conn), 0);
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM VELZEL_TRACE_SESSION"), 1);
    // A second traced connection empties them.
    setenv("ZELSERVERTRACE", "0", 1);
    ASSERT_EQ(open(&conn), 0);
    unsetenv("ZELSERVERTRACE");
    EXPECT_EQ(conn->trace->mode, 0);
    EXPECT_EQ(rows(u"SELECT COUNT(*) FROM VELZEL_TRACE_SESSION"), 0);
    EXPECT_EQ(DB_instance_close(conn), 0);
    db_sql_trace_insert_hook = nullptr;
    ASSERT_EQ(open(&conn), 0);
    EXPECT_EQ(db_execute_ddlsql(conn, u"DROP TABLE VELZEL_TRACE_SESSION", 0, DB_EXEC_DEFAULT), 0);
    EXPECT_EQ(db_execute_ddlsql(conn, u"DROP TABLE VELZEL_SQL_TRACE", 0, DB_EXEC_DEFAULT), 0);
    EXPECT_EQ(DB_instance_close(conn), 0);
}
