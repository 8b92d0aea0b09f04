// The layer cache of a connection: the layer records (_ZE_LayerRecord) the
// connection has needed, kept with the time of last modification of LAYERS
// at which each was read. A lookup answers from memory while that time has
// not moved; after a change of any layer definition (by any connection) an
// entry is read again on its next use. Lookups by id and by table name,
// the layer of a query stream, and the enumeration of all layers.
//
// A pointer a lookup returns is the cache entry itself: read it, never free
// it. It stays valid until the entry is removed or the cache freed; a
// refresh rewrites it in place. Records are allocated in blocks of five and
// never moved.
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;

// The cache (kept by the connection record, field layer_cache).
// The parts of the last table name a look-up by table name split: a split
// depends only on the name, the default owner and the locale the names are
// upper-cased in, which the parts are kept with.
struct DB_LayerNameParts {
    int32_t kept; // 1 once the fields below hold a split
    int32_t with_default_owner;
    WCHAR text[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
    WCHAR default_owner[DB_OWNER_UNITS];
    char locale[64];
    WCHAR database[DB_OWNER_UNITS];
    WCHAR owner[DB_OWNER_UNITS + 2];
    WCHAR table[DB_TABLE_UNITS + 2];
};

// The answer of the last look-up by table name that found a cached entry,
// one without a column and one with: its slot, with the column text it was
// asked with (the table text, default owner and locale are those of the
// kept split) and the count of the cache's changes it was found at.
struct DB_LayerFound {
    int32_t kept; // 1 once the fields below hold an answer
    int32_t slot;
    uint32_t changes;
    WCHAR column[DB_OWNER_UNITS + DB_TABLE_UNITS + 2];
};

struct DB_LayerCache {
    int32_t used;            // slots in use: entries live in slots 0 .. used-1
    _ZE_LayerRecord** slots; // the entries (a free slot has layer_id -1)
    int32_t capacity;        // length of slots
    int32_t blocks;          // blocks of five records allocated
    int32_t* stamps;         // time of last modification per record (5 x blocks)
    DB_LayerNameParts last_name;
    uint32_t changes;            // grows whenever an entry is filled, updated, reset or expired
    DB_LayerFound last_found[2]; // without a column, with one
};

// Engine codes of the layer lookups.
enum {
    DB_LAYER_NOEXIST = -20,
    DB_LAYER_NO_ACCESS = -25,
    DB_LAYER_TOO_MANY = -133, // a query names more than one layer
};

// The address of the connection's cache (null before it is created).
int db_get_layer_cache_handle(_DB_ConnectionRecord* conn, DB_LayerCache** out);

// Creates the cache at instance initialisation (layer_count: the number
// the instance passes). 0, -12 or a mapped shape-library error.
int db_layers_cache_create(_DB_ConnectionRecord* conn, int32_t layer_count);
// Frees every record with its objects and buffers (instance close).
void db_free_layers_cache(_DB_ConnectionRecord* conn);

// Sets the stream's layer for a query over the tables (table_count names)
// and result columns (column_count names): 0 (possibly no layer), -133,
// -12, -51, -409.
int db_construct_layers_cache(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                              int32_t column_count, WCHAR** columns, int32_t table_count,
                              WCHAR** tables);

// Adds a record read elsewhere (or finds it cached) and makes its entry the
// stream's layer; *added grows by one when an entry was added or found.
// stamp: the time of last modification (db_layer_get_TLM) taken before the
// record was read, kept with the entry, so that a change made while the row
// was being read leaves the entry stale.
int db_layer_cache_add(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, _ZE_LayerRecord* layer,
                       int32_t* added, int32_t stamp);
// insert set: adds (or finds) the entry of the record; clear: updates the
// entry that matches it. *out: the entry (null when no entry matched).
// stamp as for db_layer_cache_add.
int db_layer_cache_copy(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                        _ZE_LayerRecord* layer, _ZE_LayerRecord** out, int insert, int32_t stamp);
// Re-reads the layer by id into the cache (update, or insert when insert is
// set) and recomputes its privileges.
int db_layer_cache_refresh(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, LONG layer_id,
                           int insert);
// Sets the record's access privileges: 0, -25 (no SELECT), -51.
int db_access_info_get(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                       _ZE_LayerRecord** layer);
// Takes the entry with the id for read before the layer's last change: the
// next look-up by its names reads it again in its own slot, so the streams
// holding it see the layer as it is now.
void db_layer_cache_expire(_DB_ConnectionRecord* conn, LONG layer_id);
// 1 when an entry matches (database null or empty: any), else 0.
int db_is_table_cached(_DB_ConnectionRecord* conn, const WCHAR* database, const WCHAR* owner,
                       const WCHAR* table, const WCHAR* spatial_column);
// True when the owners and tables are equal (exact) and either both
// databases are null or both given and equal.
int db_are_tables_equal(const WCHAR* owner1, const WCHAR* table1, const WCHAR* database1,
                        const WCHAR* owner2, const WCHAR* table2, const WCHAR* database2);

// Frees everything the catalogue keeps in the connection record (the layer
// cache, the enumeration area, the privilege statement, the registry scans
// and the column-list statement): before the session ends.
void db_catalog_free(_DB_ConnectionRecord* conn);
