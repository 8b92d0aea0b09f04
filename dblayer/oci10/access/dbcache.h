#pragma once

// The connection's cursor caches: prepared statements kept alive on the
// connection and reused, within a budget of 80 % of the database's
// open_cursors. Four caches live here: the fixed-statement slots (one per
// fixed statement of the layer), the generic cursor cache (nodes keyed by a
// table id and a query type), the points-only cursor cache (by layer id)
// and the versioned edit cache (by registration id). The code that prepares
// and runs a statement belongs to the cache's user; a cached cursor is an
// ordinary DB_SDA_DEF held in a node.
//
// Results: 0, -12 (no memory), -1 (not cached, or the cache refuses a new
// cursor), or the failure of the statement layer.

#include "dbconn.h"

struct _DB_StreamRecord;

// Set-up at instance open and close at instance close (with the
// statistics printed to the connection's error log as verbose lines).
int db_cache_init(_DB_ConnectionRecord* conn);
int db_cache_free(_DB_ConnectionRecord* conn);

// Reads an integer database parameter through dbms_utility: 0, or -51 with
// the error recorded on the connection.
int db_get_sga_parameter(_DB_ConnectionRecord* conn, const WCHAR* name, int32_t* value);

// ---- Fixed-statement slots ----
void S_init_connection_cursors(_DB_ConnectionRecord* conn);
void S_free_connection_cursors(_DB_ConnectionRecord* conn);
// The name printed for a slot ("%U" stands for the instance owner).
const char* db_cache_fixed_cursor_name(int slot);
// Frees a slot's statement, bind buffer and owned record; clears it.
void db_cache_slot_free(_DB_ConnectionRecord* conn, CachedStatementSlot* slot);
// The per-table row-count statement of a table, made when missing (null
// without memory).
DB_RowCountCursor* db_cache_row_count_get(_DB_ConnectionRecord* conn, const WCHAR* table);

// ---- Budget ----
// After a slot's first execution: when the connection holds more cursors
// than its maximum, the slot is closed again.
void db_cache_check_max_cursors(_DB_ConnectionRecord* conn, CachedStatementSlot* slot);
void db_cache_check_max_cursors_by_sda(_DB_ConnectionRecord* conn, DB_SDA_DEF* sda, int32_t* hits,
                                       int32_t* in_use);
// With ZELDISLOGCUR set the slot is closed after every use.
void db_cache_disable_held_cursor(_DB_ConnectionRecord* conn, CachedStatementSlot* slot);

// ---- Generic cursor cache ----
int db_cache_generic_initialize(_DB_ConnectionRecord* conn);
// 0 and the active node of the table id and query type, or -1.
int db_cache_generic_scan_by_id(_DB_ConnectionRecord* conn, int32_t table_id, int32_t query_type,
                                DB_GenericCursor** node);
// A new node for the table id and query type, its descriptor initialised
// for the caller to prepare: 0, -1 when the budget or the table is full,
// -12.
int db_cache_generic_add_by_id(_DB_ConnectionRecord* conn, int32_t table_id, int32_t query_type,
                               DB_GenericCursor** node);
// Gives entry `index` of the table its first node: 0 or -12.
int db_cache_generic_create(_DB_ConnectionRecord* conn, int index);
// Frees one node's statement and, for query types 1-5 and 9, its bound
// object (type 9: the bind area of a delete mark).
void db_cache_generic_free(DB_GenericCursor* node, ZE_ERRLOG* error_log);

// ---- Points-only cursor cache ----
// 0 and the entry index of a ready layer; -1 (index -1 for a layer whose
// entry is not ready yet).
int db_cache_ptsonly_scan_by_id(_DB_StreamRecord* stream, int32_t layer_id, int* index);
// 0 and a free entry for the layer (descriptors initialised; the caller
// prepares them and sets `ready`); -1 when all entries are taken.
int db_cache_ptsonly_add_by_id(_DB_StreamRecord* stream, int32_t layer_id, int* index);

// ---- Versioned edit cache ----
int db_cache_edit_get_by_id(_DB_ConnectionRecord* conn, int32_t registration_id,
                            DB_EditCacheNode** node);
int db_cache_edit_alloc_binary(DB_EditCacheNode* node);
void db_cache_edit_free(_DB_ConnectionRecord* conn);
