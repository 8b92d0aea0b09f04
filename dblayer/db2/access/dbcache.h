#pragma once

// The prepared-cursor cache of a DB2 connection: the statements that the
// connection keeps prepared between requests, all counted against one
// budget (the connection's maximum cursors, 80% of the concurrent
// statements the driver allows).
//
// 1. The query cache: prepared SELECTs of spatial queries on layers, kept in
//    200 slots of one layer each (a slot, once taken, keeps its layer for
//    the life of the connection), each slot a chain of cursors, found again
//    by a later stream with a query of the same shape and handed to it with
//    its bound buffers. Nothing is ever evicted from it; a full budget or a
//    201st layer only stops new additions.
// 2. The connection cursors: one prepared statement per frequent system-table
//    statement, prepared on first use by the function that drives it and
//    then executed again (DB_ConnCursorId).
// 3. The edit cursor pairs: per registration, the INSERT statements into its
//    adds and deletes tables.
//
// The cache lives in the connection record: made by the instance open
// (db_cache_init), freed by the instance close (db_cache_free, then
// db_cache_edit_free), with hit statistics written to the error log in
// verbose mode. No lock: the connection's calls never overlap.
//
// This header must not include dbconn.h (which includes it).

#include <cstdint>

#include "dbcli.h"
#include "dbparams.h"
#include "dbstream.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_COLUMN_DEFW;

enum {
    DB_CACHE_SLOTS = 200,         // spatial cursor slots of a connection
    DB_CACHE_SET_UP = 2,          // cache flags: the query cache is set up
    DB_CACHE_DRIVER_DEFAULT = 100 // a driver that sets no statement limit
};

// The connection cursors, in the order of their report at close.
enum DB_ConnCursorId {
    DB_CC_LOGFILE_DELETE,
    DB_CC_LOGFILE_DATA_INSERT,
    DB_CC_LOGFILE_INSERT,
    DB_CC_LOGFILE_QUERY,
    DB_CC_LOGFILE_DATA_COUNT,
    DB_CC_TABAUTH_COUNT,
    DB_CC_TABAUTH_QUERY,
    DB_CC_TABAUTH_GRANTEE_QUERY,
    DB_CC_SESSION_LOGFILE_COUNT,
    DB_CC_UPDATE_LOGFILE_NAME,
    DB_CC_LOG_LID_SEQUENCE,
    DB_CC_SESSION_LOGDATA_INSERT,
    DB_CC_DBMS_TIME,
    DB_CC_SEQUENCE_INCREMENT,
    DB_CC_REGISTRATION_SCAN,
    DB_CC_REGISTRY_BY_ID,
    DB_CC_REGISTRY_BY_NAME,
    DB_CC_COLUMN_REGISTRY_BY_NAME,
    DB_CC_VERSIONS_BY_NAME,
    DB_CC_VERSIONS_BY_ID,
    DB_CC_VLB_TABLE_TIME,
    DB_CC_VLB_TABLE_TIME_LIST,
    DB_CC_ADD_TABLE_LOCK,
    DB_CC_DELETE_TABLE_LOCK,
    DB_CC_NEW_EDIT_STATE,
    DB_CC_TRIM_STATE,
    DB_CC_CHANGE_VERSION_STATE,
    DB_CC_ADD_STATE_LOCK,
    DB_CC_DELETE_STATE_LOCK,
    DB_CC_ADD_OBJECT_LOCK,
    DB_CC_DELETE_OBJECT_LOCK,
    DB_CC_OPEN_STATE,
    DB_CC_CLOSE_STATE,
    DB_CC_TOUCH_LINEAGE,
    DB_CC_CHECK_TLM,
    DB_CC_DELETE_STATE_LIST, // its value buffer owns a parameter array (first word)
    DB_CC_DEL_MVMOD_BASE,    // its value buffer owns one further buffer (first word)
    DB_CONN_CURSORS
};

// One connection cursor. The value buffer (its bind or fetch area) is
// allocated by the driving function on first use and freed with the cursor.
struct DB_ConnCursor {
    int32_t in_use; // 1: prepared and counted in cursors used
    int32_t hits;
    DB_CLI_DEF def;
    void* value;
};

// One cached query: a prepared SELECT with what a stream needs to run it
// again. The statement, its bound buffers and the copies belong to it.
struct DB_CachedQuery {
    int32_t hits;
    int32_t in_use; // 1 while a stream runs it
    int32_t versioned;
    int32_t spatial;
    int32_t pending_id_flag;
    int32_t pending_id_value;
    DB_StateSelectParamSet state_params; // the stream's saved marker lists
    int16_t param_count;
    int16_t* param_types;    // engine type of each parameter marker
    int32_t num_columns;     // columns of the query (0: holds no query)
    ZE_COLUMN_DEFW* columns; // the cursor's own descriptions (attr.columns)
    // The query's construct as the stream had it (its query information's,
    // else its own): the tables and the WHERE text.
    int32_t num_tables;
    WCHAR** tables;
    WCHAR* where;
    DB_AttrHandle attr; // the stream's statement descriptor after binding
    DB_FeatHandle feat; // and its feature handle
    DB_CachedQuery* next;
};

struct DB_CacheSlot {
    int32_t layer_id; // 0: free
    int32_t hits;
    int32_t cursor_count;
    DB_CachedQuery* first; // allocated with the slot
};

// One registration's INSERT statements into its adds and deletes tables.
struct DB_EditCursors {
    int32_t registration_id;
    int32_t adds_used;
    int32_t adds_inserts;
    DB_CLI_DEF adds;
    int32_t deletes_used;
    int32_t deletes_inserts;
    DB_CLI_DEF deletes;
    DB_EditCursors* next;
};

// ---- The cache's life ---------------------------------------------------------

// The budget of a driver's statement limit: 0 or less counts as 100, then
// 80%, truncated.
int32_t db_cache_budget(int32_t driver_limit);
// Sets the budget from the driver, sets up the query cache and clears the
// connection cursors: 0; -12; -51 when the driver's limit cannot be read
// (recorded and logged; the budget stays 0 and no query is cached).
int db_cache_init(_DB_ConnectionRecord* conn);
// Writes the statistics (verbose) and frees the query cache and the
// connection cursors.
void db_cache_free(_DB_ConnectionRecord* conn);
// Reports and frees the edit cursor pairs.
void db_cache_edit_free(_DB_ConnectionRecord* conn);
// Allocates the slots and their first cursors unless they exist: 0 or -12.
int db_cache_query_initialize(_DB_ConnectionRecord* conn);

// ---- The query cache -------------------------------------------------------------

// 0 with *found a compatible idle cursor of the stream's layer; else -1
// (the stream marked no-cache when the budget is spent or the cursor is in
// use by another stream).
int db_cache_query_scan(_DB_StreamRecord* stream, DB_CachedQuery** found);
// 1 when the stream's prepared statement may join the cache, else 0.
int db_cache_query_is_cacheable(_DB_StreamRecord* stream);
// Gives the stream's prepared, bound statement to the cache, the stream
// running it: 0 (also when nothing was added) or -12.
int db_cache_add_query_to_cache(_DB_StreamRecord* stream);
// Frees what the cursor owns and writes its hit line; the cursor's memory
// stays with the caller.
void db_cache_query_free(DB_CachedQuery* cursor, ZE_ERRLOG* log);
// Appends a new zero-filled cursor to the slot's chain (raising the slot's
// cursor count and cursors used): the cursor, or null.
DB_CachedQuery* db_cache_query_create(_DB_ConnectionRecord* conn, DB_CacheSlot* slot);
// The stream takes over the found cursor to run it: its own handles are
// released, the cursor's statement and feature handles copied in, the
// cursor marked in use, the pending id and the marker lists restored:
// 0 or -12.
int db_cache_use_cached_query(_DB_StreamRecord* stream, DB_CachedQuery* cursor);

int S_check_for_compatible_query(_DB_StreamRecord* stream, const DB_CachedQuery* cursor);
int S_check_for_active_cursor(_DB_StreamRecord* stream, const DB_CachedQuery* cursor);
int S_cache_save_state_select_binds(_DB_StreamRecord* stream, DB_CachedQuery* cursor);
int S_cache_restore_state_select_binds(_DB_StreamRecord* stream, DB_CachedQuery* cursor);

// ---- Connection cursors ----------------------------------------------------------------

void S_init_connection_cursors(_DB_ConnectionRecord* conn);
void S_free_connection_cursors(_DB_ConnectionRecord* conn);
// First use prepares text on the main (second: the second) connection and
// counts the cursor; every use raises its hits. 0, or the prepare's code
// (nothing kept then).
int db_conn_cursor_prepare(_DB_ConnectionRecord* conn, DB_ConnCursorId id, const WCHAR* text,
                           int second);
// After a failed execution or fetch: the cursor is freed and uncounted.
void db_conn_cursor_failed(_DB_ConnectionRecord* conn, DB_ConnCursorId id);
// After a use: a cursor used exactly once while cursors used is above the
// budget is freed at once.
void db_cache_check_max_cursors(_DB_ConnectionRecord* conn, DB_ConnCursor* cursor);
// After a use of a log-file statement: freed when the connection's log
// cursors are disabled.
void db_cache_disable_held_cursor(_DB_ConnectionRecord* conn, DB_ConnCursor* cursor);

// ---- Edit cursor pairs -------------------------------------------------------------------

// The pair of a registration, appended (both descriptors initialised) when
// missing: the pair, or null when memory runs out.
DB_EditCursors* db_cache_edit_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id);
