/*
 * Keeps a connection's session trace in two tables: rows of counters for the session and, at the
 * tracing level, a row for each logged statement. db_session_trace_init prepares the tables and
 * attaches a DB_SessionTrace to the connection. The counting is done by the connection's
 * sql_stats, which get db_sql_trace_write as their trace_writer. An ON or OFF text in a statement
 * starts or stops a traced run. The writers set the statistics' mode to off before their own SQL,
 * so that it is neither counted nor logged. db_session_trace_free ends the trace and its two kept
 * statements.
 */
#include "dbtrace.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance_road.h"
#include "dbname.h"
#include "zel_errors.h"
#include "zelerrlog.h"
#include "zelwstr.h"

using namespace db2cli;

namespace {

constexpr int kTextUnits = 600;
// The first traced run has this number and each later start adds 1: 100, 101, 102.
constexpr int32_t kFirstRun = 100;
// Tested after the statement number has moved on. Numbers start at 1, so the first commit comes
// after 999 rows and the next ones after 1000 each.
constexpr int32_t kCommitEvery = 1000;

// %U takes the wide table name. The columns must agree with kSessionInsert: a table of another
// layout is replaced only if clearing it fails with -38.
const char kSessionTableDdl[] =
    "CREATE TABLE %U (zel_id INTEGER, session_id INTEGER, user_tag VARCHAR(32), user_id INTEGER, "
    "start_time TIMESTAMP DEFAULT CURRENT TIMESTAMP,selects INTEGER, inserts INTEGER, updates "
    "INTEGER, deletes INTEGER,parse INTEGER, execute INTEGER, fetch INTEGER,rows_fetched INTEGER, "
    "commits INTEGER,describes INTEGER, desc_hits INTEGER, desc_misses INTEGER,desc_tables "
    "INTEGER, desc_columns INTEGER,desc_bytes INTEGER,spatial_selects INTEGER, sp_hits INTEGER, "
    "sp_misses INTEGER,sp_layers INTEGER, sp_cursors INTEGER, sp_bytes INTEGER,cursors_allocated "
    "INTEGER, cursors_free INTEGER,held_cursors INTEGER, elapsed_time INTEGER)";
const char kSqlTableDdl[] = "CREATE TABLE %U (zel_id INTEGER, user_id INTEGER,sql_id "
                            "INTEGER,sql_type INTEGER,text CLOB(4K))";
// The 30 columns are bound in this order by db_session_trace_insert: five described singly, then
// the 25 of its counters array. The user_id column receives the run number.
const char kSessionInsert[] =
    "INSERT INTO %U "
    "(zel_id,session_id,user_tag,user_id,start_time,selects,inserts,updates,deletes,parse,execute,"
    "fetch,rows_fetched,commits,describes,desc_hits,desc_misses,desc_tables,desc_columns,desc_"
    "bytes,spatial_selects,sp_hits,sp_misses,sp_layers,sp_cursors,sp_bytes,cursors_allocated,"
    "cursors_free,held_cursors,elapsed_time) VALUES "
    "(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
// user_id holds the run number here too, which ties statement rows to the session row of their
// run. sql_id is the statement's number within the run.
const char kSqlInsert[] = "INSERT INTO %U (zel_id,user_id,sql_id,sql_type,text) VALUES (?,?,?,?,?)";
// Takes the place of a trace command, which DB2 itself would not understand, so the caller still
// has a valid statement to run.
const char16_t kHarmless[] = u"SELECT 1 FROM SYSIBM.SYSDUMMY1";
const char16_t kTraceOn[] = u"ZELSESSIONTRACE ON";
const char16_t kTraceOff[] = u"ZELSESSIONTRACE OFF";

// Accepts a null connection, so the functions that begin with this lookup treat "no connection"
// and "no trace" alike.
DB_SessionTrace* dbtTrace(const _DB_ConnectionRecord* conn) {
    return conn ? conn->session_trace : nullptr;
}

// The level is the mode of the connection's statistics, which do the
// counting: 0 while the trace writes its own rows.
void dbtSetLevel(_DB_ConnectionRecord* conn, DB_SessionTrace* t, int level) {
    t->level = level;
    if (conn->sql_stats)
        conn->sql_stats->mode = level;
}

// Changes the mode but leaves t->level alone, because dbtResume takes the level to return to from
// there.
void dbtSuspend(_DB_ConnectionRecord* conn) {
    if (conn->sql_stats)
        conn->sql_stats->mode = DB_SQL_STATS_OFF;
}

void dbtResume(_DB_ConnectionRecord* conn, const DB_SessionTrace* t) {
    if (conn->sql_stats)
        conn->sql_stats->mode = t->level;
}

// The statistics are wider than the INTEGER columns: a count of 3000000000 is stored as 2147483647
// and does not wrap to a negative number.
int32_t dbtClamp(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
}

// The statistics of the period into the trace's interval counters.
void dbtTakeInterval(_DB_ConnectionRecord* conn, DB_SessionTrace* t) {
    // The counters are assigned, not added: the statistics already hold everything since the last
    // dbtClearInterval. Calling dbtAddTotals twice with no clearing in between would count the
    // same period twice.
    const DB_SqlStats* s = conn->sql_stats;
    DB_TraceCounters& c = t->interval;
    if (s) {
        c.selects = dbtClamp(s->selects);
        c.updates = dbtClamp(s->updated);
        c.inserts = dbtClamp(s->inserted);
        c.deletes = dbtClamp(s->deleted);
        c.parse = dbtClamp(s->prepares);
        c.execute = dbtClamp(s->executes);
        c.fetch = dbtClamp(s->fetch_calls);
        c.rows_fetched = dbtClamp(s->rows_fetched);
        c.commits = dbtClamp(s->commits);
        c.describes = dbtClamp(s->describes);
        c.desc_hits = dbtClamp(s->describe_hits);
    }
    // The spatial cache figures are kept on the connection itself, so they are taken even when
    // there are no statistics.
    c.sp_hits = conn->spatial_cache_hits;
    c.sp_misses = conn->spatial_cache_misses;
}

// Empties the interval and also the sources it is filled from, otherwise the next dbtTakeInterval
// would bring the old figures back. Call it after the interval has been added and written. The
// statistics' mode and trace_writer are left as they are.
void dbtClearInterval(_DB_ConnectionRecord* conn, DB_SessionTrace* t) {
    t->interval = DB_TraceCounters{};
    if (DB_SqlStats* s = conn->sql_stats) {
        s->selects = s->updated = s->inserted = s->deleted = 0;
        s->prepares = s->executes = s->fetch_calls = s->rows_fetched = s->commits = 0;
        s->describes = s->describe_lookups = s->describe_hits = 0;
    }
    conn->spatial_cache_hits = 0;
    conn->spatial_cache_misses = 0;
}

void dbtAddTotals(DB_SessionTrace* t) {
    DB_TraceCounters& a = t->totals;
    const DB_TraceCounters& i = t->interval;
    a.selects += i.selects;
    a.inserts += i.inserts;
    a.updates += i.updates;
    a.deletes += i.deletes;
    a.parse += i.parse;
    a.execute += i.execute;
    a.fetch += i.fetch;
    a.rows_fetched += i.rows_fetched;
    a.commits += i.commits;
    a.describes += i.describes;
    a.spatial_selects += i.spatial_selects;
    a.sp_hits += i.sp_hits;
    a.sp_misses += i.sp_misses;
}

// Makes one trace table ready: created, or this connection's earlier rows
// removed, or (an older layout) dropped and created again. false: the trace
// is abandoned (the message is written).
bool dbtPrepareTable(_DB_ConnectionRecord* conn, const WCHAR* table, const char* ddl) {
    // The CREATE text is kept in its own buffer because it may be run a second time after the
    // drop.
    WCHAR text[kTextUnits * 2];
    ZES_wsprintf(text, ddl, table);
    int rc = db_execute_ddlsql(conn, text, 0, 1);
    if (rc == 0)
        return true;
    // -62 is the one answer to the creation that goes on with the existing table. With any other
    // failure the trace is given up through the last message.
    if (rc == -62) {
        WCHAR del[kTextUnits];
        ZES_wsprintf(del, "DELETE FROM %U WHERE zel_id = %d", table, conn->zel_id);
        rc = db_execute_ddlsql(conn, del, 0, 1);
        // Finding no earlier rows of this zel_id is as good as having removed them.
        if (rc == 0 || rc == DB_CLI_NO_ROWS)
            return true;
        // Dropping is the last resort, because it removes the rows of other zel_ids as well.
        if (rc == -38) {
            WCHAR drop[kTextUnits];
            ZES_wsprintf(drop, "DROP TABLE %U", table);
            rc = db_execute_ddlsql(conn, drop, 0, 1);
            if (rc == 0) {
                rc = db_execute_ddlsql(conn, text, 0, 1);
                if (rc == 0)
                    return true;
            }
        }
        // rc belongs to the last statement tried, so the message may report the delete, the drop
        // or the second creation.
        ZES_print_zelerr(conn->error_log, 0,
                         "db_session_trace_init:Error truncating table %U (%d)Error: << %U "
                         ">>\nVelZEL Session Trace Aborted\n\n",
                         table, rc, conn->xerr.err_msg1);
        return false;
    }
    ZES_print_zelerr(conn->error_log, 0,
                     "db_session_trace_init:Error creating table %U (%d)Error: << %U "
                     ">>\nVelZEL Session Trace Aborted\n\n",
                     table, rc, conn->xerr.err_msg1);
    return false;
}

// Gives the time in the time zone of this process. localtime_r fills the local structure, where
// localtime would share one buffer among threads.
void dbtToTimestamp(int64_t seconds, SQL_TIMESTAMP_STRUCT* ts) {
    const time_t t = static_cast<time_t>(seconds);
    struct tm cal {};
    localtime_r(&t, &cal);
    *ts = SQL_TIMESTAMP_STRUCT{};
    // struct tm counts years from 1900 and months from 0, so 107 and 4 become 2007 and 5.
    ts->year = static_cast<SQLSMALLINT>(cal.tm_year + 1900);
    ts->month = static_cast<SQLUSMALLINT>(cal.tm_mon + 1);
    ts->day = static_cast<SQLUSMALLINT>(cal.tm_mday);
    ts->hour = static_cast<SQLUSMALLINT>(cal.tm_hour);
    ts->minute = static_cast<SQLUSMALLINT>(cal.tm_min);
    ts->second = static_cast<SQLUSMALLINT>(cal.tm_sec);
}

// A kept trace statement: prepared on first use (and counted among the
// connection's kept statements), its parameters reset otherwise.
int dbtKeep(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t* prepared, const char* format,
            WCHAR* table) {
    // The parameters bound last time include addresses of local variables of a call that has since
    // returned, so they must go before the statement is used again.
    if (*prepared) {
        db_cli_reset_bind_params(def);
        return 0;
    }
    db_cli_init2(conn, def);
    WCHAR text[kTextUnits * 2];
    ZES_wsprintf(text, format, table);
    const int rc = db_cli_prepare_stmt(def, text);
    if (rc != 0) {
        // The error is copied to the connection first, because db_cli_free gives up the handle it
        // is read from. *prepared stays 0, so the next call prepares afresh.
        db_cli_set_xerr(conn, def);
        db_cli_free(def);
        return rc;
    }
    *prepared = 1;
    ++conn->cursors_used;
    return 0;
}

// Undoes dbtKeep, including its share of cursors_used. A statement that is not prepared is left
// alone, so repeated calls do not lower the count twice.
void dbtRelease(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t* prepared) {
    if (!*prepared)
        return;
    db_cli_free(def);
    *prepared = 0;
    if (conn->cursors_used > 0)
        --conn->cursors_used;
}

// Past the connection's budget of kept statements, the trace statement is
// given up (prepared again next time).
void dbtBudget(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t* prepared) {
    // A maximum of 0 or less sets no limit. With a maximum of 10 the statement is kept at 10 in
    // use and released at 11.
    if (conn->max_cursors > 0 && conn->cursors_used > conn->max_cursors)
        dbtRelease(conn, def, prepared);
}

// The connection's error and the log line are both taken from def, so they come before its
// release. Whatever the original code was, the caller gets ZE_DBMS_ERROR.
int dbtFail(_DB_ConnectionRecord* conn, DB_CLI_DEF* def, int32_t* prepared) {
    db_cli_set_xerr(conn, def);
    ZES_print_zelerr(conn->error_log, 1, "Session trace: %d, %U\nSession trace: %U\n",
                     def->native_error, def->sqlstate, def->message);
    dbtRelease(conn, def, prepared);
    return ZE_DBMS_ERROR;
}

// Binds the address and not the value: the integer is read at execution and must live until then.
// No position is passed, so the order of the calls decides which marker is filled.
int dbtBindInt(DB_CLI_DEF* def, int32_t* value) {
    return db_cli_bind_by_pos(def, SQL_C_SLONG, SQL_INTEGER, 0, value, 0, nullptr);
}

} // namespace

int db_session_trace_init(_DB_ConnectionRecord* conn, int level) {
    if (conn == nullptr)
        return ZE_INVALID_POINTER;
    // A negative level becomes 1 and one above 2 becomes 2. Level 0 is kept: a trace is attached,
    // but counting is off.
    level = level < 0 ? 1 : level > 2 ? 2 : level;
    WCHAR session_table[DB_NAME_OUT_UNITS], sql_table[DB_NAME_OUT_UNITS];
    db_make_session_trace_table_name(conn, session_table);
    db_make_sql_trace_table_name(conn, sql_table);
    // A table that cannot be made ready is logged and answered with 0, so the connection carries
    // on untraced, or with the trace it already had.
    if (!dbtPrepareTable(conn, session_table, kSessionTableDdl) ||
        !dbtPrepareTable(conn, sql_table, kSqlTableDdl))
        return 0;

    // The old trace is ended before the new one is built. If a later step fails, the connection
    // has no trace.
    if (conn->session_trace)
        db_session_trace_free(conn);
    auto* t = static_cast<DB_SessionTrace*>(std::calloc(1, sizeof(DB_SessionTrace)));
    if (t == nullptr)
        return ZE_OUT_OF_SVMEM;
    // Statistics made here stay with the connection if a later step fails, and
    // db_session_trace_free does not release them either.
    if (conn->sql_stats == nullptr) {
        conn->sql_stats = static_cast<DB_SqlStats*>(std::calloc(1, sizeof(DB_SqlStats)));
        if (conn->sql_stats == nullptr) {
            std::free(t);
            return ZE_OUT_OF_SVMEM;
        }
    }
    time_t now = 0;
    const int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0) {
        std::free(t);
        return rc;
    }
    t->start_time = static_cast<int64_t>(now);
    t->session_number = 1;
    t->session_zel_id = conn->zel_id;
    // A trace that begins at level 2 has no db_sql_trace_start before its first statement, so the
    // run and statement numbers are set here.
    if (level == 2) {
        t->sql_zel_id = conn->zel_id;
        t->run_number = kFirstRun;
        t->statement_number = 1;
    }
    // Attached only after the steps that can fail, so the connection never points at a half-built
    // or freed trace.
    conn->session_trace = t;
    conn->sql_stats->trace_writer = db_sql_trace_write;
    dbtSetLevel(conn, t, level);
    return 0;
}

// Looks for a trace command in the statement about to run and, after acting on it, points
// *statement at the harmless query. The caller's own text is not changed. Without a trace the
// statement passes through untouched.
int db_session_trace_parse_sql(_DB_ConnectionRecord* conn, const WCHAR** statement) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr || statement == nullptr || *statement == nullptr)
        return 0;
    // The command is found anywhere in the text, not just at its start. The tag is what follows
    // after one separator: "ZELSESSIONTRACE ON nightly" gives "nightly".
    if (const WCHAR* on = ZES_wstrstr(*statement, kTraceOn)) {
        const WCHAR* tag = on + (sizeof kTraceOn / sizeof kTraceOn[0] - 1);
        if (*tag)
            ++tag; // the separating character
        int n = 0;
        // A longer tag is cut to leave a unit for the terminator. With no tag the field becomes
        // empty, and the session row then gets a null.
        for (; n < DB_TRACE_TAG_UNITS - 1 && tag[n]; ++n)
            t->user_tag[n] = tag[n];
        t->user_tag[n] = 0;
        db_sql_trace_start(conn);
        *statement = kHarmless;
        return 0;
    }
    if (ZES_wstrstr(*statement, kTraceOff)) {
        // If the closing row cannot be written, the error is returned and the statement keeps its
        // original text.
        const int rc = db_sql_trace_stop(conn);
        if (rc != 0)
            return rc;
        *statement = kHarmless;
    }
    return 0;
}

DB_SessionTrace* db_sql_trace_start(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr)
        return nullptr;
    // Sets the level and with it the statistics' mode, so counting goes on at the tracing level
    // from here.
    dbtSetLevel(conn, t, DB_SQL_STATS_TRACE);
    t->sql_zel_id = conn->zel_id;
    t->statement_number = 1;
    // What was counted before the start goes into the totals, and the interval is then emptied, so
    // the run's own row begins at zero.
    dbtTakeInterval(conn, t);
    dbtAddTotals(t);
    dbtClearInterval(conn, t);
    // From a trace at level 1 the number goes from 0 to 100. One already at 100 moves to 101, so
    // each start has a number of its own.
    t->run_number = t->run_number < kFirstRun ? kFirstRun : t->run_number + 1;
    return t;
}

// Writes one session row and opens the next interval. While tracing, the row holds the interval's
// figures and the tag, otherwise the running totals and a null tag. A failed execution leaves the
// interval uncleared and the session number as it was.
int db_session_trace_insert(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr)
        return 0;
    dbtSuspend(conn);
    SQL_TIMESTAMP_STRUCT start{};
    dbtToTimestamp(t->start_time, &start);
    time_t now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0)
        return rc;
    // Seconds since the trace began, not since the last row, so the figure grows from row to row.
    t->elapsed_time = dbtClamp(static_cast<int64_t>(now) - t->start_time);

    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_session_trace_table_name(conn, table);
    DB_CLI_DEF* def = &t->session_stmt;
    rc = dbtKeep(conn, def, &t->session_prepared, kSessionInsert, table);
    if (rc != 0)
        return rc;

    const int level = t->level;
    // Set again for each row, because the connection's zel_id is what the row must carry at this
    // moment.
    t->session_zel_id = conn->zel_id;
    dbtTakeInterval(conn, t);
    dbtAddTotals(t);
    t->desc_tables = conn->describe_cache.tables;
    // Has to follow dbtTakeInterval and dbtAddTotals: the cache's table count is a current figure,
    // not one to be summed.
    t->interval.desc_misses = conn->describe_cache.tables;
    t->sp_cursors = 0;
    t->held_cursors = conn->cursors_used;

    const bool interval = level == DB_SQL_STATS_TRACE;
    DB_TraceCounters& c = interval ? t->interval : t->totals;
    // The indicator is bound by address like the values, so it is declared here to live until the
    // execution below.
    SQLLEN tag_ind = SQL_NTS;
    if (level != DB_SQL_STATS_TRACE || t->user_tag[0] == 0)
        tag_ind = SQL_NULL_DATA;
    // The order is that of kSessionInsert from selects onward. An entry moved or left out would
    // put every later figure in the wrong column without an error, since all are integers.
    int32_t* counters[] = {&c.selects,       &c.inserts,
                           &c.updates,       &c.deletes,
                           &c.parse,         &c.execute,
                           &c.fetch,         &c.rows_fetched,
                           &c.commits,       &c.describes,
                           &c.desc_hits,     &c.desc_misses,
                           &t->desc_tables,  &t->desc_columns,
                           &t->desc_bytes,   &c.spatial_selects,
                           &c.sp_hits,       &c.sp_misses,
                           &t->sp_layers,    &t->sp_cursors,
                           &t->sp_bytes,     &t->cursors_allocated,
                           &t->cursors_free, &t->held_cursors,
                           &t->elapsed_time};
    rc = dbtBindInt(def, &t->session_zel_id);
    if (rc == 0)
        rc = dbtBindInt(def, &t->session_number);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, 32, t->user_tag, DB_TRACE_TAG_UNITS,
                                &tag_ind);
    if (rc == 0)
        rc = dbtBindInt(def, &t->run_number);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_TIMESTAMP, SQL_TYPE_TIMESTAMP, 26, &start, 0, nullptr);
    for (int32_t* value : counters)
        if (rc == 0)
            rc = dbtBindInt(def, value);
    // An answer of no rows is not a failure of the insertion.
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        rc = dbtFail(conn, def, &t->session_prepared);
        dbtResume(conn, t);
        return rc;
    }
    db_commit_ddlsql2(conn);
    // The bound addresses point into the interval, so it may be cleared only once the row has been
    // executed.
    dbtClearInterval(conn, t);
    ++t->session_number;
    // Comes after the last use of the statement, since it may release it.
    dbtBudget(conn, def, &t->session_prepared);
    dbtResume(conn, t);
    return 0;
}

int db_sql_trace_stop(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr)
        return 0;
    // The row is written before the level drops, because the level decides that it holds the run's
    // own figures and its tag. If writing fails, the trace stays at its level.
    const int rc = db_session_trace_insert(conn);
    if (rc == 0)
        dbtSetLevel(conn, t, DB_SQL_STATS_COUNT);
    return rc;
}

// Writes one row for the statement last noted in the statistics. Below the tracing level it
// answers 0 without touching anything.
int db_sql_trace_write(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr || t->level != DB_SQL_STATS_TRACE)
        return 0;
    dbtSuspend(conn);
    DB_SqlStats* s = conn->sql_stats;
    WCHAR table[DB_NAME_OUT_UNITS];
    db_make_sql_trace_table_name(conn, table);
    DB_CLI_DEF* def = &t->sql_stmt;
    int rc = dbtKeep(conn, def, &t->sql_prepared, kSqlInsert, table);
    if (rc != 0) {
        t->level = DB_SQL_STATS_OFF; // counting and logging stop
        return rc;
    }
    // The text, cut to what a statement row keeps.
    static thread_local WCHAR text[DB_TRACE_TEXT_UNITS + 1];
    // At most DB_TRACE_TEXT_UNITS units are copied, and the buffer has one more for the
    // terminator. Without statistics or a last text the row gets an empty text.
    int n = 0;
    if (s && s->last_text)
        for (; n < DB_TRACE_TEXT_UNITS && s->last_text[n]; ++n)
            text[n] = s->last_text[n];
    text[n] = 0;
    int32_t kind = s ? s->last_kind : 0;
    rc = dbtBindInt(def, &t->sql_zel_id);
    if (rc == 0)
        rc = dbtBindInt(def, &t->run_number);
    if (rc == 0)
        rc = dbtBindInt(def, &t->statement_number);
    if (rc == 0)
        rc = dbtBindInt(def, &kind);
    if (rc == 0)
        rc = db_cli_bind_by_pos(def, SQL_C_WCHAR, SQL_VARCHAR, DB_TRACE_TEXT_UNITS, text,
                                DB_TRACE_TEXT_UNITS + 1, nullptr);
    if (rc == 0) {
        rc = db_cli_execute_stmt(def, 1);
        if (rc == DB_CLI_NO_ROWS)
            rc = 0;
    }
    if (rc != 0) {
        rc = dbtFail(conn, def, &t->sql_prepared);
        // The mode is still off from dbtSuspend and is not resumed, so one failed row ends the
        // logging instead of failing again at each statement.
        t->level = DB_SQL_STATS_OFF;
        return rc;
    }
    // The kind and text stay with the prepared statement: its next
    // execution is logged with them again.
    dbtResume(conn, t);
    // Raised after a successful row only, so the numbers within a run have no gaps.
    ++t->statement_number;
    if (t->statement_number % kCommitEvery == 0)
        db_commit_ddlsql2(conn);
    dbtBudget(conn, def, &t->sql_prepared);
    return 0;
}

void db_session_trace_free(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr)
        return;
    // Both statements are stored inside the trace, so they must be released before its memory is.
    dbtRelease(conn, &t->session_stmt, &t->session_prepared);
    dbtRelease(conn, &t->sql_stmt, &t->sql_prepared);
    if (conn->sql_stats) {
        // The statistics outlive the trace. Mode and writer are reset so that they no longer call
        // into it. No closing session row is written here.
        conn->sql_stats->mode = DB_SQL_STATS_OFF;
        conn->sql_stats->trace_writer = nullptr;
    }
    std::free(t);
    conn->session_trace = nullptr;
}

// Tells whether a trace is attached, not whether it counts: the answer is 1 at level 0 too.
int db_session_trace_active(const _DB_ConnectionRecord* conn) {
    return dbtTrace(conn) != nullptr ? 1 : 0;
}

// Starts a trace if the environment variable is set at all. 0 and 1 are taken as they are and 5
// becomes 2, while a negative number, an empty value or a text such as "on" gives level 1.
int S_check_session_trace(_DB_ConnectionRecord* conn) {
    const char* value = std::getenv("ZELSERVERTRACE");
    if (value == nullptr)
        return 0;
    char* end = nullptr;
    const long n = std::strtol(value, &end, 10);
    int level = 1;
    // end equals value when no digits were read, which tells a text from a real 0. The upper limit
    // is applied before the cast, so a huge number cannot be cut to some other level.
    if (end != value && n >= 0)
        level = n > 2 ? 2 : static_cast<int>(n);
    return db_session_trace_init(conn, level);
}

int S_check_disable_logcursor(_DB_ConnectionRecord* conn) {
    // The variable's presence decides, not its value: even 0 or an empty text disables the log
    // cursor.
    conn->log_cursor_disabled = std::getenv("ZELDISLOGCUR") != nullptr ? 1 : 0;
    return 0;
}

void S_set_session_trace_info(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = dbtTrace(conn);
    if (t == nullptr)
        return;
    t->cursors_allocated = conn->cursors_used;
    t->held_cursors = conn->cursors_used;
    t->cursors_free += 2;
    // The describe cache's figures: its table objects count as misses, its
    // cached selects as hits, the uses of each as described columns.
    const DB_DescribeCache& cache = conn->describe_cache;
    t->desc_tables = cache.tables;
    t->interval.desc_misses = cache.tables;
    // The cache may have no slot array yet, hence the test on each turn. A slot whose reg_id is 0
    // is passed over.
    for (int32_t s = 0; cache.slots != nullptr && s < cache.used; ++s) {
        if (cache.slots[s].reg_id == 0)
            continue;
        t->interval.desc_hits += cache.slots[s].entries;
        // The uses are added up along the slot's list: a slot with 2 entries used 3 and 5 times
        // adds 2 hits and 8 columns. desc_columns is not reset here, so repeated calls accumulate.
        for (const _DB_DescribeListRecord* e = cache.slots[s].head; e != nullptr; e = e->next)
            t->desc_columns += e->uses;
    }
}
