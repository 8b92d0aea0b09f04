#pragma once

// The layers cache's reads and lookups (dbcatalog_cache.h holds the cache):
// layer records by id or by table, read from LAYERS when missing or when
// the server reports a change since the entry was read.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;

// mode 1: adds a copy of the record (or finds the entry of the same layer);
// otherwise updates the entry of the same database, owner, table and
// spatial column (or the same id and creation date), stamping it again.
// *out: the entry, null when no entry matched. 0, -1 (no cache), -12.
int db_layer_cache_copy(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                        _ZE_LayerRecord* layer, _ZE_LayerRecord** out, int32_t mode, int32_t stamp);

// The cached entry of a layer id (read when missing or stale): 0, -20, -25,
// -51, -12. The entry stays the cache's.
int DB_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                      _ZE_LayerRecord** out);
// The same by table ("owner.table", or "table" of default_owner, the
// current user when null) and spatial column (null or empty: any).
int DB_layer_get_info_by_table_name(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                                    const WCHAR* table, const WCHAR* spatial_column,
                                    const WCHAR* default_owner, _ZE_LayerRecord** out);

// Drops the layer's entry (its references freed); always 0.
int db_remove_cached_layer(_DB_ConnectionRecord* conn, LONG layer_id);
// Marks the layer's entry as read before a change this connection made to
// its definition, so that the next lookup reads it again whatever the
// server's change time says (a change in the second of the read keeps the
// time); the entry and its references stay where they are.
void db_layer_cache_set_stale(_DB_ConnectionRecord* conn, LONG layer_id);
// 1 when an entry is on the table and column (database null or empty: any).
int db_is_table_cached(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                       const WCHAR* table, const WCHAR* spatial_column);
// True when the owners and tables are equal and either database is null or
// empty or both are equal.
int db_are_tables_equal(const WCHAR* owner1, const WCHAR* table1, const WCHAR* database1,
                        const WCHAR* owner2, const WCHAR* table2, const WCHAR* database2);
// Free the record's primary or secondary reference and clear the matching
// allocated flag of the connection.
void db_free_layer_coordref(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
void db_free_layer_sec_coordref(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);

// Adds a copy of the record to the cache (or finds its entry), stamped
// with stamp, makes the entry the stream's layer and counts it in *found.
int db_layer_cache_add(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                       int32_t* found, int32_t stamp);
