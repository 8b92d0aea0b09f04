#pragma once

// The session and statement trace of a DB2 layer connection. While the
// trace runs, the connection's SQL statistics (dbconn.h, DB_SqlStats) count
// the work of the current period; each session row of the user's table
// ZEL_TRACE_SESSION carries one period (or, at level 1, the totals so far)
// and, at level 2, each statement executed goes to ZEL_SQL_TRACE with its
// text. The rows are written on the second connection and committed there,
// apart from the client's transaction. One thread uses a trace at a time.
//
// Levels: 0 nothing counted, 1 session counting, 2 session counting and
// statement logging. A client switches between 1 and 2 with a statement
// holding "ZELSESSIONTRACE ON <tag>" or "ZELSESSIONTRACE OFF".

#include <cstdint>

#include "dbcli.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum {
    DB_TRACE_TAG_UNITS = 33,   // user tag and terminator
    DB_TRACE_TEXT_UNITS = 4000 // statement text kept in a statement row
};

// The figures of one period or of the whole session.
struct DB_TraceCounters {
    int32_t selects, updates, inserts, deletes, parse, execute, fetch, rows_fetched, commits;
    int32_t describes, desc_hits, desc_misses;
    int32_t spatial_selects, sp_hits, sp_misses;
};

struct DB_SessionTrace {
    int32_t level;
    int32_t session_zel_id;
    int32_t session_number; // 1 at start; one more after each session row
    int32_t sql_zel_id;
    int32_t run_number;       // statement-logging run: 100, 101, ...
    int32_t statement_number; // 1 at the start of a run
    WCHAR user_tag[DB_TRACE_TAG_UNITS];
    int32_t session_prepared;
    DB_CLI_DEF session_stmt;
    int32_t sql_prepared;
    DB_CLI_DEF sql_stmt;
    DB_TraceCounters interval;
    DB_TraceCounters totals;
    int32_t desc_tables, desc_columns, desc_bytes;
    int32_t sp_layers, sp_cursors, sp_bytes;
    int32_t cursors_allocated, cursors_free, held_cursors;
    int64_t start_time; // seconds since 1970 (DBMS clock) when tracing started
    int32_t elapsed_time;
};

// Creates (or clears this connection's rows of) both trace tables and starts
// the trace at level (0 to 2). A table that cannot be made ready leaves the
// connection untraced and answers 0; -12 or the clock's failure otherwise.
int db_session_trace_init(_DB_ConnectionRecord* conn, int level);
// Catches the trace commands in *statement: on a command, *statement then
// points to a harmless query (a constant). 0, or the failure of the session
// row that "ZELSESSIONTRACE OFF" writes (the statement then unchanged).
int db_session_trace_parse_sql(_DB_ConnectionRecord* conn, const WCHAR** statement);
// Starts a statement-logging run (level 2); null without a trace.
DB_SessionTrace* db_sql_trace_start(_DB_ConnectionRecord* conn);
// Writes the session row of the period; the level returns to 1 on success.
int db_sql_trace_stop(_DB_ConnectionRecord* conn);
// The statement row of the statement about to run: 0 or -51.
int db_sql_trace_write(_DB_ConnectionRecord* conn);
