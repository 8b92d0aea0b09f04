// The session trace of a connection: one row of counters per session (and
// per SQL-trace run) in VELZEL_TRACE_SESSION, one row per statement the
// layer executes while a run is on in VELZEL_SQL_TRACE, both in the session
// user's schema. It exists only when ZELSERVERTRACE is set at the open; a
// client switches runs on and off with a statement holding
// "ZELSESSIONTRACE ON <tag>" or "ZELSESSIONTRACE OFF".
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct DB_SessionTrace;

// Makes (or empties) the two tables and starts the trace at the level (0 or
// 1: counters, 2: statements too). 0 also when the tables cannot be made
// (no trace then, the reason in the error log); -12; or the failure of
// reading the DBMS time.
int db_session_trace_init(_DB_ConnectionRecord** conn_slot, int level);
// A client statement with a switching marker starts or ends a run and is
// replaced by "SELECT 1 FROM DUAL" (a pooled copy); any other is left.
// 0, or the failure of writing the run's row.
int db_session_trace_parse_sql(_DB_ConnectionRecord* conn, WCHAR** sql_slot);
DB_SessionTrace* db_sql_trace_start(_DB_ConnectionRecord* conn);
int db_sql_trace_stop(_DB_ConnectionRecord* conn);
// Writes one session row: 0, -51 (the DBMS error recorded) or the failure
// of reading the DBMS time.
int db_session_trace_insert(_DB_ConnectionRecord* conn, DB_SessionTrace** trace_slot);
// Writes the statement about to run: 0 or -51.
int db_sql_trace_insert(_DB_ConnectionRecord* conn);
// Frees both statements and the record.
void db_session_trace_free(_DB_ConnectionRecord* conn);
