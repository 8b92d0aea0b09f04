// Log files: named, stored sets of row ids of one table, kept per owner in
// the tables ZEL_LOGFILES (one row per log file) and ZEL_LOGFILE_DATA (the
// ids, by data id) with the id sequence zel_logfile_lid_gen; the
// connection's list of open log files (descriptors) with their id buffers;
// and the operations on whole log files (count, combine, copy, sort, grant).
//
// A log file's ids live in its owner's shared data table, or, for a
// temporary log file of the connection's own user, in a table that is cheap
// to empty: the connection's session table, a stand-alone table of its own,
// or a table borrowed from the instance's pool (dblog_io_tables.cpp; the
// server configuration chooses, and with MAXSTANDALONELOGS and
// ALLOWSESSIONLOGFILE 0 every log file stays in the shared table). A row
// without the stand-alone or session flag reads from the shared table, as
// rows always did. A temporary log file carries its connection's session
// tag; the end of the connection deletes its own temporary log files (and
// drops their tables, gives pool tables back emptied), and a later
// connection of the same user purges those of sessions that are gone.
//
// Every function returns 0 or a negative engine code and -44 while the log
// system of the connection is not initialised (DB_log_init).
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LogFile;

// ---- The log system of a connection ---------------------------------------

// ---- Look-ups ---------------------------------------------------------------

// ---- Creation, deletion, alteration -----------------------------------------

// ---- Descriptors -------------------------------------------------------------

// ---- Whole log files -----------------------------------------------------------

// ---- Filling from queries, and hints (dblog_io_query.cpp) ----------------------

// The statement of an add by query: "INSERT INTO <data table> ... SELECT
// DISTINCT <id column> FROM <from_text>" (without a FROM text, the rows of
// the log file's own table) "[ WHERE <where_text>]". Without an id column,
// the table's registered row-id column, or for a layer whose shapes are not
// in a spatial type its spatial column. With bind_data_id set the data id
// is left to bind as ":logfile_data_id" and *data_id receives it (else -1).
// *sql is allocated (free). -45 for an unknown descriptor, -44 for a reader.
int db_log_add_user_ids_sql(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                            const WCHAR* unused, const WCHAR* from_text, const WCHAR* where_text,
                            LONG bind_data_id, WCHAR** sql, LONG* data_id);
// Runs that statement (committed unless a user transaction is open).
int db_log_add_user_ids_by_query(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                                 const WCHAR* unused, const WCHAR* from_text,
                                 const WCHAR* where_text);
// The same with bind_count numbers bound by name (":name") into the FROM
// or WHERE text. -37 for a missing table, -25 without the right, else -51;
// the inserted rows are kept in the connection's log_add_row_count.
int db_log_add_user_ids_by_bound_query(_DB_ConnectionRecord* conn, LONG fdes,
                                       const WCHAR* id_column, const WCHAR* unused,
                                       const WCHAR* from_text, const WCHAR* where_text,
                                       LONG bind_count, const char* const* bind_names,
                                       const int64_t* values);
// "INSERT INTO <data table> ([logfile_data_id,] zel_row_id) <select_text>":
// the SELECT delivers the data id first when the table has the column.
int db_log_add_ids_by_complete_query(_DB_ConnectionRecord* conn, LONG fdes,
                                     const WCHAR* select_text);

enum { DB_LOG_HINT_UNITS = 512 }; // buffers of the three hint texts

// The index hint of a query that reads the log file's data table:
// "INDEX(<table> <owner>.<index 1>) INDEX(<table> <owner>.<index 2>)" for a
// session or pool table, the one index of a stand-alone table, the shared
// table's when every log file stays there, else empty. 0 or -65.
int db_make_logfile_data_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                    WCHAR* hint);
// The bare name of that data table for a hint (possibly empty).
int db_make_logdata_table_for_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                         WCHAR* name);
// The bare name of its index 1 or 2 (possibly empty; -66 for another).
int db_make_logdata_index_for_index_hint(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                         LONG which, WCHAR* name);
// The record of the log file with that data id: first the connection's
// own, else the current user's; -66 for a data id not above 0, -43.
int db_log_get_by_data_id(_DB_ConnectionRecord* conn, LONG data_id, _ZE_LogFile* record);
// Writes the pending ids of every open writing descriptor: the first error.
int db_log_flush_buffers(_DB_ConnectionRecord* conn);
// Deletes the owner's data rows that no log file names.
int db_log_purge_deleted_data(_DB_ConnectionRecord* conn, const WCHAR* owner);
