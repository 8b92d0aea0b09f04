// Log files on DB2: named, stored sets of row ids of one registered table
// (or of the values of one of its integer columns). An owner's log files are
// described in its ZEL_LOGFILES table with the id sequence
// zel_logfile_lid_gen; their ids live in the owner's shared
// ZEL_LOGFILE_DATA, or, for a temporary log file of the connection's own
// user, in a table that is cheap to empty: a standalone table of the session
// (ZEL_LOGDATA<sid>_<k>), the session table (ZEL_SESSION<sid>) or a table
// borrowed from the instance's pool (ZEL.ZEL_LOGPOOL_<n>, held through the
// procedures zel_log_pool_getid and zel_log_pool_rlsid). The connection
// keeps a list of the log files of its session (open, closed but kept for
// reuse, marked deleted) with their descriptors and id buffers.
//
// Writes go to the second connection and are committed at once, so that a
// log file survives a rollback of the client's transaction. Every function
// takes the connection first and returns 0 or a negative engine code, -44
// while the log system is not started (DB_log_init).
#pragma once

#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LogFile;

enum {
    DB_LOG_FLAG_TEMP_TABLE = 0x40,
    DB_LOG_STORAGE_BITS = DB_LOG_FLAG_STANDALONE | DB_LOG_FLAG_SESSION | DB_LOG_FLAG_TEMP_TABLE,
};

// Combination operations of DB_log_combine.
enum {
    DB_LOG_INTERSECTION = 1,
    DB_LOG_UNION = 2,
    DB_LOG_DIFFERENCE = 3,
    DB_LOG_SYMMETRIC_DIFFERENCE = 4
};

// ---- The log system of a session (dblog_io.cpp) -----------------------------

// Starts the session's log system: the session tag, the purge of the
// temporary log files of sessions that are gone, the storage limits from
// the server configuration. Always 0.
int DB_log_init(_DB_ConnectionRecord* conn);
// Removes this session's temporary log files, gives back its pool tables and
// empties the list. Always 0.
int DB_log_end(_DB_ConnectionRecord* conn);
// Frees what the log system keeps in the record (the instance close).
void db_log_release(_DB_ConnectionRecord* conn);

// Creates the log file the record describes (name, target, flags); on
// success the record holds the ids, the storage and the name
// "database.owner.name". -66, -44, -37, -38, -53, -186, -288, -51.
int DB_log_create(_DB_ConnectionRecord* conn, _ZE_LogFile* record);
// Opens a log file: mode 0 read, 1 truncate and write (created when
// missing), 2 append, 3 create and write; the record becomes the stored one
// and *fd its descriptor. -65, -66, -43, -44, -46, -252, -24.
int DB_log_open(_DB_ConnectionRecord* conn, _ZE_LogFile* record, LONG mode, LONG* fd);
// Writes the descriptor's buffer and closes it: the write's result, -45.
int DB_log_close(_DB_ConnectionRecord* conn, LONG fd);
// A copy of the record of the open log file of descriptor fd: -44, -45
// (descriptor 0, or none open with it), -66 without an output.
int DB_log_get_by_fdes(_DB_ConnectionRecord* conn, LONG fd, _ZE_LogFile* record);
// Deletes a log file: -66, -253 while open, -44, -43 when absent.
int DB_log_delete(_DB_ConnectionRecord* conn, const WCHAR* name);
// Writes the buffered ids of every open writing descriptor: the first error.
int db_log_flush_buffers(_DB_ConnectionRecord* conn);
// 1 when a log file of that name is open in this session, else 0.
int db_log_is_open(_DB_ConnectionRecord* conn, const WCHAR* name);
// "<USER>.XX<session tag>_<counter>": a name for a temporary log file.
int DB_log_make_name(_DB_ConnectionRecord* conn, WCHAR* name);

// ---- Tables, pool and access (dblog_tables.cpp) ---------------------------------

// 0: the tables are made on first need.
int DB_log_system_tables_exist(_DB_ConnectionRecord* conn);
// Creates the current user's catalogue, shared data table and sequence
// (each "exists" accepted): 0, -288.
int DB_log_system_tables_create(_DB_ConnectionRecord* conn);
// The pool registry ZEL.ZEL_LOGFILE_POOL (an existing one is kept): 0 or
// the creation's code.
int db_logfile_pool_table_create(_DB_ConnectionRecord* conn);
// Brings the instance's pool tables to size tables (those a live session
// holds stay): 0 or an engine code.
int db_update_logfile_pool(_DB_ConnectionRecord* conn, int size);
// Grants (revokes) another user the reading of the owner's log files: -44
// when the caller is neither the owner nor ZEL.
int DB_log_grant_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* grantee);
int DB_log_revoke_access(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* grantee);

// ---- Catalogue reads and persistence (dblog_catalog.cpp) --------------------------

// -66, -43 when there is none.
int DB_log_get_by_name(_DB_ConnectionRecord* conn, const WCHAR* name, _ZE_LogFile* record);
int db_log_get_by_data_id(_DB_ConnectionRecord* conn, LONG data_id, _ZE_LogFile* record);
// The owner's log files (the current user when empty): a new array
// (DB_log_free_list) of *count records.
int DB_log_get_by_owner(_DB_ConnectionRecord* conn, const WCHAR* owner, _ZE_LogFile** list,
                        LONG* count);
int DB_log_get_by_table(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        _ZE_LogFile** list, LONG* count);
void DB_log_free_list(_ZE_LogFile* list);
// Gives the stored log file the record's persistence (bit 1); a temporary
// log file made persistent moves its ids into the owner's shared table.
int DB_log_alter(_DB_ConnectionRecord* conn, const _ZE_LogFile* record);

// ---- Ids (dblog_ids.cpp) -------------------------------------------------------------

// Adds (removes) the positive ids through a writing descriptor.
int DB_log_add_id_list(_DB_ConnectionRecord* conn, LONG fd, const LONG* ids, LONG count);
int DB_log_delete_id_list(_DB_ConnectionRecord* conn, LONG fd, const LONG* ids, LONG count);
// Up to maximum distinct ids of a reading descriptor: 0 while more may
// follow, -4 after the last.
int DB_log_get_id_list(_DB_ConnectionRecord* conn, LONG fd, LONG maximum, LONG* ids, LONG* count);
// Adds the row ids that "SELECT DISTINCT <row id> FROM <from> [WHERE
// <where>]" selects (without a FROM text: the log file's table).
int DB_log_add_ids_by_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* unused,
                            const WCHAR* from_text, const WCHAR* where_text);
// The same with an id column (null: the registration's row-id column) and a
// query description (a _DB_StateSelect, or null): each table it reads
// through its registration is read in its state as its version filter,
// the FROM text is then a comma list of table names, the column and the
// where clause name the filters' aliases, and the filters' markers are
// bound before the statement's own.
int db_log_add_user_ids_by_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* id_column,
                                 const WCHAR* unused, const WCHAR* from_text,
                                 const WCHAR* where_text, const void* query_description);
// Adds what a SELECT of the data id and row id returns (the row id alone for
// a standalone table without pool).
int db_log_add_ids_by_complete_query(_DB_ConnectionRecord* conn, LONG fd, const WCHAR* select);
// Empties the log file of a writing descriptor.
int db_log_delete_ids(_DB_ConnectionRecord* conn, LONG fd);
// Removes the rows of the owner's shared data table that no log file names.
int db_log_purge_deleted_data(_DB_ConnectionRecord* conn, const WCHAR* owner);
// The number of distinct ids (an open writer's buffer written first).
int DB_log_count(_DB_ConnectionRecord* conn, const _ZE_LogFile* record, LONG* count);

// ---- Whole log files (dblog_sets.cpp) ----------------------------------------------

// result := first op second; *count the ids of the result. A result named
// like an input replaces that input.
int DB_log_combine(_DB_ConnectionRecord* conn, const WCHAR* first, const WCHAR* second,
                   const WCHAR* result, LONG operation, LONG* count);
int DB_log_copy(_DB_ConnectionRecord* conn, const WCHAR* source, const WCHAR* target);
// Removes repeated ids; *count the distinct ids.
int DB_log_sort(_DB_ConnectionRecord* conn, const WCHAR* name, LONG* count);

// ---- Queries through a log file (dblog_query.cpp) ------------------------------------

// The subselect of a query's FROM clause that gives the log file's ids
// ("(SELECT DISTINCT zel_row_id FROM <data table>[ WHERE <data
// table>.logfile_data_id = ?]) LF_, ") and the condition that joins them to
// the queried table ("(LF_.zel_row_id = <owner>.<table>.<column>)"): new
// texts the caller frees with free(); *marker 1 when the subselect has the
// data-id marker. -65, -186 without a row-id column, -12.
int db_log_make_query_texts(_DB_ConnectionRecord* conn, const _ZE_LogFile* record,
                            WCHAR** subselect, WCHAR** condition, int32_t* marker);
