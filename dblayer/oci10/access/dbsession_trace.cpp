// The session trace of a connection: its two tables, its runs and its rows.
#include "dbsession_trace.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "dbconn.h"
#include "dbdesc_cache.h"
#include "dberror.h"
#include "dbmisc_io.h"
#include "dboci.h"
#include "zelerrlog.h"
#include "zelerror.h"
#include "zelwstr.h"

namespace {

const char* const kSessionTable = "VELZEL_TRACE_SESSION";
const char* const kSqlTable = "VELZEL_SQL_TRACE";
const char16_t kOn[] = u"ZELSESSIONTRACE ON";
const char16_t kOff[] = u"ZELSESSIONTRACE OFF";

enum { kCounterPairs = 15, kDescHits = 10, kDescMisses = 11, kTagBytes = 33 };

// The run counters that have a session total, in the session row's order.
int32_t* runCounter(DB_SessionTrace* t, int i) {
    int32_t* const counters[kCounterPairs] = {
        &t->selects,   &t->inserts,     &t->updates,         &t->deletes, &t->parse,
        &t->execute,   &t->fetch,       &t->rows_fetched,    &t->commits, &t->describes,
        &t->desc_hits, &t->desc_misses, &t->spatial_selects, &t->sp_hits, &t->sp_misses};
    return counters[i];
}

// Adds the run counters to the session totals and clears them; the start
// leaves the describe hits and misses out of the totals.
void foldRun(DB_SessionTrace* t, bool with_describe_hits) {
    for (int i = 0; i < kCounterPairs; ++i) {
        const bool describe_hit = i == kDescHits || i == kDescMisses;
        if (with_describe_hits || !describe_hit)
            t->totals[i] += *runCounter(t, i);
        *runCounter(t, i) = 0;
    }
}

// Makes one trace table, or empties it when it is there: 0, or the DBMS
// code of the failure (the reason in the error log).
int makeTable(_DB_ConnectionRecord* conn, const char* table, const char* columns) {
    WCHAR sql[1024];
    ZES_wsprintf(sql, 1024, columns, table);
    int rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    const bool exists = rc == 955;
    if (exists) {
        ZES_wsprintf(sql, 1024, "TRUNCATE TABLE %s REUSE STORAGE", table);
        rc = db_execute_ddlsql(conn, sql, 0, DB_EXEC_DEFAULT);
    }
    if (rc != 0)
        ZES_print_zelerr(conn->error_log, 0,
                         "db_session_trace_init:Error %s table %s (%d)Error: << %U >>\n"
                         "VelZEL Session Trace Aborted\n\n",
                         exists ? "truncating" : "creating", table,
                         static_cast<int>(conn->xerr.ext_error), conn->xerr.err_msg2);
    return rc;
}

void freeStatement(_DB_ConnectionRecord* conn, DB_SDA_DEF** sda) {
    if (*sda == nullptr)
        return;
    db_sda_free(*sda);
    delete *sda;
    *sda = nullptr;
    if (conn->cache.cursors_used > 0)
        --conn->cache.cursors_used;
}

// Prepares a trace insert once per connection, counting it among the
// connection's cached cursors: 0 or the prepare's failure.
int prepareOnce(_DB_ConnectionRecord* conn, DB_SDA_DEF** sda, const char* format, const char* table,
                int binds) {
    if (*sda != nullptr)
        return 0;
    *sda = new (std::nothrow) DB_SDA_DEF{};
    if (*sda == nullptr)
        return ZE_OUT_OF_SVMEM;
    db_sda_init(conn, *sda);
    (*sda)->nbnd_cols = binds;
    WCHAR sql[1024];
    ZES_wsprintf(sql, 1024, format, table);
    const int rc = db_sda_prepare_stmt(*sda, sql);
    if (rc != 0) {
        db_sda_free(*sda);
        delete *sda;
        *sda = nullptr;
        return rc;
    }
    ++conn->cache.cursors_used;
    return 0;
}

// A statement of the trace failed: its DBMS error recorded, the statement
// freed, -51; the mode stays 0 (no further rows).
int failed(_DB_ConnectionRecord* conn, DB_SDA_DEF** sda) {
    dberr(conn, db_sda_oci_error(*sda));
    freeStatement(conn, sda);
    return DB_ERR_DBMS;
}

// A cached statement released again when the connection holds more
// cached cursors than its budget.
void keepWithinBudget(_DB_ConnectionRecord* conn, DB_SDA_DEF** sda) {
    if (conn->cache.max_cursors > 0 && conn->cache.cursors_used > conn->cache.max_cursors)
        freeStatement(conn, sda);
}

std::u16string widened(const char* text) {
    std::u16string out;
    for (const char* p = text; *p != 0; ++p)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    return out;
}

} // namespace

int db_session_trace_init(_DB_ConnectionRecord** conn_slot, int level) {
    if (conn_slot == nullptr || *conn_slot == nullptr)
        return ZE_INVALID_POINTER;
    _DB_ConnectionRecord* conn = *conn_slot;
    if (makeTable(conn, kSessionTable,
                  "CREATE TABLE %s (session_id int, user_tag NVARCHAR2(32), user_id int, "
                  "start_time date default sysdate,selects int, inserts int, updates int, deletes "
                  "int,parse int, execute int, fetch int,rows_fetched int, commits int,describes "
                  "int, desc_hits int, desc_misses int,desc_tables int, desc_columns "
                  "int,desc_bytes int,spatial_selects int, sp_hits int, sp_misses int,sp_layers "
                  "int, sp_cursors int, sp_bytes int,cursors_allocated int, cursors_free "
                  "int,held_cursors int, elapsed_time int)") != 0)
        return 0;
    if (makeTable(conn, kSqlTable,
                  "CREATE TABLE %s (user_id int,sql_id int,sql_type int,text NVARCHAR2(4000))") !=
        0)
        return 0;
    auto* trace = static_cast<DB_SessionTrace*>(std::calloc(1, sizeof(DB_SessionTrace)));
    if (trace == nullptr)
        return ZE_OUT_OF_SVMEM;
    trace->mode = level;
    conn->trace = trace;
    db_sql_trace_insert_hook = &db_sql_trace_insert;
    LONG now = 0;
    trace->mode = 0; // the time read is no statement of the session's
    const int rc = DB_dbms_current_time(conn, &now);
    trace->mode = level;
    if (rc == 0) {
        trace->start_time = static_cast<int32_t>(now);
        trace->session_row = 1;
    }
    return rc;
}

int db_session_trace_parse_sql(_DB_ConnectionRecord* conn, WCHAR** sql_slot) {
    if (conn == nullptr || conn->trace == nullptr || sql_slot == nullptr || *sql_slot == nullptr)
        return 0;
    const std::u16string sql = *sql_slot;
    const size_t on = sql.find(kOn);
    if (on != std::u16string::npos) {
        // The tag: what follows the marker and one more character.
        const size_t from = on + ZES_wstrlen(kOn) + 1;
        DB_SessionTrace* t = conn->trace;
        std::memset(t->user_tag, 0, sizeof t->user_tag);
        for (size_t i = from, n = 0; i < sql.size() && n + 1 < kTagBytes; ++i, ++n)
            t->user_tag[n] = sql[i] < 0x80 ? static_cast<char>(sql[i]) : '?';
        db_sql_trace_start(conn);
    } else if (sql.find(kOff) != std::u16string::npos) {
        const int rc = db_sql_trace_stop(conn);
        if (rc != 0)
            return rc;
    } else {
        return 0;
    }
    // The client's query runs and gives one row; the text is never written.
    static WCHAR dual[] = u"SELECT 1 FROM DUAL";
    *sql_slot = dual;
    return 0;
}

DB_SessionTrace* db_sql_trace_start(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = conn != nullptr ? conn->trace : nullptr;
    if (t == nullptr)
        return nullptr;
    t->mode = 2;
    t->sql_id = 1;
    foldRun(t, false);
    t->run_id = t->session_row == 1 ? 100 : t->run_id + 1;
    return t;
}

int db_sql_trace_stop(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->trace == nullptr)
        return 0;
    const int rc = db_session_trace_insert(conn, &conn->trace);
    if (rc == 0)
        conn->trace->mode = 1;
    return rc;
}

int db_session_trace_insert(_DB_ConnectionRecord* conn, DB_SessionTrace** trace_slot) {
    if (conn == nullptr || trace_slot == nullptr || *trace_slot == nullptr)
        return ZE_INVALID_POINTER;
    DB_SessionTrace* t = *trace_slot;
    const int32_t mode = t->mode;
    t->mode = 0;
    // The start as an Oracle date; the time since.
    uint8_t start[7];
    const time_t start_time = t->start_time;
    struct tm local;
    localtime_r(&start_time, &local);
    db_zel_date_to_dbms(&local, start);
    LONG now = 0;
    int rc = DB_dbms_current_time(conn, &now);
    if (rc != 0) {
        t->mode = mode;
        return rc;
    }
    t->elapsed_time = static_cast<int32_t>(now - t->start_time);
    rc = prepareOnce(conn, &t->session_sda,
                     "INSERT INTO %s (session_id,user_tag,user_id,start_time,selects,inserts,"
                     "updates,deletes,parse,execute,fetch,rows_fetched,commits,describes,desc_hits,"
                     "desc_misses,desc_tables,desc_columns,desc_bytes,spatial_selects,sp_hits,"
                     "sp_misses,sp_layers,sp_cursors,sp_bytes,cursors_allocated,cursors_free,"
                     "held_cursors,elapsed_time) VALUES (:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,"
                     ":13,:14,:15,:16,:17,:18,:19,:20,:21,:22,:23,:24,:25,:26,:27,:28,:29)",
                     kSessionTable, 29);
    t->mode = mode;
    if (rc != 0)
        return rc;
    // The run's values for a run, else the session's totals.
    int32_t run[kCounterPairs];
    for (int i = 0; i < kCounterPairs; ++i)
        run[i] = *runCounter(t, i);
    const int32_t describes = conn->describe_cache != nullptr ? conn->describe_cache->used : 0;
    foldRun(t, true);
    t->desc_tables = describes;
    t->sp_cursors = conn->cache.spatial_created;
    t->held_cursors = conn->cache.cursors_used;
    int32_t value[kCounterPairs];
    for (int i = 0; i < kCounterPairs; ++i)
        value[i] = mode == 2 ? run[i] : t->totals[i];
    if (mode == 2)
        value[kDescMisses] = describes;

    const std::u16string tag = widened(t->user_tag);
    WCHAR tag_value[kTagBytes] = {0};
    ZES_wstrncpy(tag_value, tag.c_str(), kTagBytes - 1);
    int16_t tag_null = mode == 1 || tag.empty() ? -1 : 0;
    uint16_t tag_length = static_cast<uint16_t>(tag.size() * sizeof(WCHAR));
    DB_SDA_DEF* sda = t->session_sda;
    int position = 1;
    auto number = [&](int32_t* v) {
        return db_sda_bind_by_pos(sda, position++, v, 4, oradrv::ext::INT, nullptr, nullptr);
    };
    rc = number(&t->session_row);
    if (rc == 0)
        rc = db_sda_bind_by_pos(sda, position++, tag_value, sizeof tag_value, oradrv::ext::CHR,
                                &tag_null, &tag_length);
    if (rc == 0)
        rc = number(&t->run_id);
    if (rc == 0)
        rc = db_sda_bind_by_pos(sda, position++, start, 7, oradrv::ext::DAT, nullptr, nullptr);
    // selects .. describes, the describe hits and misses, then the describe
    // cache's figures, the spatial pairs and figures, the cursors.
    for (int i = 0; rc == 0 && i <= kDescMisses; ++i)
        rc = number(&value[i]);
    int32_t* const singles1[] = {&t->desc_tables, &t->desc_columns, &t->desc_bytes};
    for (int32_t* v : singles1)
        if (rc == 0)
            rc = number(v);
    for (int i = kDescMisses + 1; rc == 0 && i < kCounterPairs; ++i)
        rc = number(&value[i]);
    int32_t* const singles2[] = {&t->sp_layers,         &t->sp_cursors,   &t->sp_bytes,
                                 &t->cursors_allocated, &t->cursors_free, &t->held_cursors,
                                 &t->elapsed_time};
    for (int32_t* v : singles2)
        if (rc == 0)
            rc = number(v);
    if (rc != 0)
        return failed(conn, &t->session_sda);
    t->mode = 0;
    rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0)
        return failed(conn, &t->session_sda);
    db_transaction_commit(conn);
    ++t->session_row;
    t->mode = mode;
    keepWithinBudget(conn, &t->session_sda);
    return 0;
}

int db_sql_trace_insert(_DB_ConnectionRecord* conn) {
    DB_SessionTrace* t = conn != nullptr ? conn->trace : nullptr;
    if (t == nullptr)
        return 0;
    const int32_t mode = t->mode;
    t->mode = 0;
    int rc = prepareOnce(conn, &t->sql_sda,
                         "INSERT INTO %s (user_id,sql_id,sql_type,text) VALUES (:1,:2,:3,:4)",
                         kSqlTable, 4);
    if (rc != 0)
        return rc;
    DB_SDA_DEF* sda = t->sql_sda;
    t->sql_text[DB_TRACE_SQL_BYTES] = 0;
    std::u16string text = widened(t->sql_text);
    if (text.size() > DB_TRACE_SQL_BYTES)
        text.resize(DB_TRACE_SQL_BYTES);
    uint16_t text_length = static_cast<uint16_t>(text.size() * sizeof(WCHAR));
    int16_t text_null = text.empty() ? -1 : 0;
    text.push_back(0);
    rc = db_sda_bind_by_pos(sda, 1, &t->run_id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_pos(sda, 2, &t->sql_id, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_pos(sda, 3, &t->last_stmt_type, 4, oradrv::ext::INT, nullptr, nullptr);
    if (rc == 0)
        rc = db_sda_bind_by_pos(sda, 4, &text[0], static_cast<int32_t>(text.size() * sizeof(WCHAR)),
                                oradrv::ext::CHR, &text_null, &text_length);
    if (rc == 0)
        rc = db_sda_execute_stmt(sda, 1, DB_EXEC_DEFAULT);
    if (rc != 0)
        return failed(conn, &t->sql_sda);
    t->mode = mode;
    t->last_stmt_type = 0;
    t->sql_text[0] = 0;
    ++t->sql_id;
    keepWithinBudget(conn, &t->sql_sda);
    return 0;
}

void db_session_trace_free(_DB_ConnectionRecord* conn) {
    if (conn == nullptr || conn->trace == nullptr)
        return;
    freeStatement(conn, &conn->trace->session_sda);
    freeStatement(conn, &conn->trace->sql_sda);
    std::free(conn->trace);
    conn->trace = nullptr;
}
