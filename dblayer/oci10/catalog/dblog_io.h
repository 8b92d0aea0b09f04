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

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LogFile;

enum {
    DB_LOG_BATCH = 100, // ids per flush and per fetch
    DB_LOG_FLAG_PERSISTENT = 0x01,
    DB_LOG_FLAG_TABLE = 0x02,
    DB_LOG_FLAG_LAYER = 0x04,
    DB_LOG_FLAG_DELETE_IMMEDIATE = 0x08,
    DB_LOG_FLAG_STANDALONE = 0x10,
    DB_LOG_FLAG_SESSION = 0x20,
    DB_LOG_FLAG_FULL_NAME = 0x40,
    DB_LOG_FLAG_COLUMN = 0x80,
    DB_LOG_TARGET_BITS = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_LAYER | DB_LOG_FLAG_COLUMN,
};

// ---- The log system of a connection ---------------------------------------

// Sets the session tag (the engine id when above 0, else one from the
// process id and the time), marks the system initialised; 0.
int DB_log_init(_DB_ConnectionRecord* conn);
// Deletes this connection's own temporary log files, purges those of
// finished sessions (when the server's process look-up is linked) and the
// data rows no log file names, frees the list; always 0.
int DB_log_end(_DB_ConnectionRecord* conn);
// 0 at once: the tables are checked per user on first use.
int DB_log_system_tables_exist(_DB_ConnectionRecord* conn);
// Creates the current user's log-file tables, sequence and grants (each
// "already exists" accepted); 0 or -288.
int DB_log_system_tables_create(_DB_ConnectionRecord* conn);
// "<USER>.XX<session tag, 8 digits at least>_<counter>" into name (226
// units); the counter then goes up.
int DB_log_make_name(_DB_ConnectionRecord* conn, WCHAR* name);

// ---- Look-ups ---------------------------------------------------------------

// The record of a log file by name ("owner.name" or "name"): -43 when
// there is none. Another owner's log files are read from that owner's table.
int DB_log_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, _ZE_LogFile* record);
// Every log file of the owner (the current user when empty): a new array
// (DB_log_free_list) of *count records.
int DB_log_get_by_owner(_DB_ConnectionRecord* conn, const WCHAR* owner, _ZE_LogFile** list,
                        LONG* count);
// The owner's log files of one table (found by its registration): -66 for
// an empty table.
int DB_log_get_by_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        _ZE_LogFile** list, LONG* count);
void DB_log_free_list(_ZE_LogFile* list);

// ---- Creation, deletion, alteration -----------------------------------------

// Creates a log file from the caller's record (name, target, flags) and
// completes it (name with owner, ids, registration, session tag).
int DB_log_create(_DB_ConnectionRecord* conn, _ZE_LogFile* record);
// Deletes a log file (-253 while open in this connection, -43 when absent).
int DB_log_delete(_DB_ConnectionRecord* conn, const WCHAR* name);
// Stores the record's flags as the log file's (persistence, delete mode).
int DB_log_alter(_DB_ConnectionRecord* conn, const _ZE_LogFile* record);

// ---- Descriptors -------------------------------------------------------------

// Opens a log file: mode 0 read, 1 overwrite (create or empty), 2 append, 3
// create (-252 when it exists); the record is replaced by the stored one.
int DB_log_open(_DB_ConnectionRecord* conn, _ZE_LogFile* record, LONG mode, LONG* fdes);
// Adds ids (ids of 0 or less are skipped) through the descriptor's buffer
// of DB_LOG_BATCH ids.
int DB_log_add_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count);
int DB_log_delete_id_list(_DB_ConnectionRecord* conn, LONG fdes, const LONG* ids, LONG count);
// Up to capacity distinct ids of a read descriptor: 0 when the list is
// full (more may follow), -4 when the last ids were handed out.
int DB_log_get_id_list(_DB_ConnectionRecord* conn, LONG fdes, LONG capacity, LONG* ids,
                       LONG* count);
// Flushes and closes a descriptor: the flush's result, -45 when unknown.
int DB_log_close(_DB_ConnectionRecord* conn, LONG fdes);
int DB_log_get_by_fdes(_DB_ConnectionRecord* conn, LONG fdes, _ZE_LogFile* record);

// ---- Whole log files -----------------------------------------------------------

// The number of distinct ids (open writers of the log file flushed first).
int DB_log_count(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count);
// result = first op second (1 intersection, 2 union, 3 difference, 4
// symmetric difference); *count the ids of the result.
int DB_log_combine(_DB_ConnectionRecord* conn, const WCHAR* first, const WCHAR* second,
                   const WCHAR* result, LONG operation, LONG* count);
int DB_log_copy(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target);
// Removes repeated ids; *count the distinct ids.
int DB_log_sort(_DB_ConnectionRecord* conn, const WCHAR* name, LONG* count);
// Grants (revokes) another user read access to the owner's log files.
int DB_log_grant_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user);
int DB_log_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* user);
// ---- Filling from queries, and hints (dblog_io_query.cpp) ----------------------

// Adds the ids of a query's rows through a writing descriptor: "SELECT
// DISTINCT <id column> FROM <from_text> [WHERE <where_text>]" (texts the
// caller checked), the descriptor's pending ids written first. -66 without
// an id column or FROM text.
int DB_log_add_ids_by_query(_DB_ConnectionRecord* conn, LONG fdes, const WCHAR* id_column,
                            const WCHAR* from_text, const WCHAR* where_text);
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

// The rows of the registered table whose `column` holds one of the count
// UUIDs: their ids in a new temporary log file (its record in record), and
// a bit per UUID without a row (bits: (count + 31) / 32 words, bit i % 32 of
// word i / 32). -186 for a table without a row-id column.
int DB_stream_query_rowid_by_uuid(_DB_ConnectionRecord* conn, const struct _ZE_Registration* reg,
                                  const WCHAR* column, const WCHAR* const* values, LONG count,
                                  ULONG* bits, _ZE_LogFile* record);

// The condition that keeps the rows whose `column` is among the log file's
// ids ("<column> IN (SELECT zel_row_id FROM <data table> WHERE
// logfile_data_id = <id>)"): a new text the caller frees with free().
int db_log_make_query_condition(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                                const WCHAR* column, WCHAR** condition);
