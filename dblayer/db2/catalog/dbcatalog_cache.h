#pragma once

// The catalogue caches of a DB2 connection: the layers cache (the layer
// records the connection has needed, in blocks of five, each with the time
// of the last LAYERS change at which it was read), the XML column cache and
// the raster-column cache (each a list, newest first; the raster-column
// cache keeps its spare nodes in a free list), and the column buffers of
// the layer-record fetch. All live in the connection record; the instance
// close frees them. One thread uses a connection's caches.
//
// This header must not include dbconn.h.

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;

enum {
    DB_LAYER_CACHE_BLOCK = 5,    // layer records allocated together
    DB_LAYER_CACHE_MINIMUM = 5,  // the smallest cache made
    DB_LAYER_FETCH_BUFFERS = 13, // column buffers of the layer-record fetch
    DB_CACHE_NAME_UNITS = 161    // names kept by the XML and raster-column caches
};

struct DB_LayerCache {
    int32_t used;            // slots in use: entries live in slots 0 .. used-1
    int32_t capacity;        // length of slots and stamps
    int32_t blocks;          // blocks of DB_LAYER_CACHE_BLOCK records allocated
    _ZE_LayerRecord** slots; // the entries; a block's first slot is its allocation
    int32_t* stamps;         // time of last LAYERS change per slot
};

// A tag of an XML column's index, as the cache keeps it.
struct DB_XmlCacheTag {
    WCHAR name[DB_CACHE_NAME_UNITS];
    int32_t data_type;
    int32_t tag_id;
    int32_t excluded;
};

struct DB_XmlCacheEntry {
    WCHAR database[DB_CACHE_NAME_UNITS];
    WCHAR owner[DB_CACHE_NAME_UNITS];
    WCHAR table[DB_CACHE_NAME_UNITS];
    WCHAR column[DB_CACHE_NAME_UNITS];
    int32_t column_id;
    int32_t registration_id;
    int32_t minimum_id;
    WCHAR config_keyword[DB_CACHE_NAME_UNITS];
    int32_t index_id;
    int32_t tag_count;
    DB_XmlCacheTag* tags; // malloc'ed
    int32_t stamp;        // the XML schema change time it was read at
    DB_XmlCacheEntry* next;
    int32_t xflags;     // the column's flags
    int32_t index_type; // its index's type (0 without an index)
};

struct DB_RascolCacheNode {
    int32_t rastercolumn_id;
    WCHAR database[DB_CACHE_NAME_UNITS];
    WCHAR owner[DB_CACHE_NAME_UNITS];
    WCHAR table[DB_CACHE_NAME_UNITS];
    WCHAR column[DB_CACHE_NAME_UNITS];
    void* record;          // the copied raster column record with its texts (malloc'ed)
    WCHAR* reference_text; // its spatial reference's text (malloc'ed), or null
    int32_t stamp;         // the raster-column change time it was read at
    DB_RascolCacheNode* next;
};

// ---- Layers cache ------------------------------------------------------------------

// Makes the connection's layers cache with room for the larger of size and
// 5 (an existing cache is freed first): 0 or -12 (no cache then).
int db_layers_cache_create(_DB_ConnectionRecord* conn, int32_t size);
// The connection's cache (null before it is made).
int db_get_layer_cache_handle(_DB_ConnectionRecord* conn, DB_LayerCache** out);
// A new zero-filled entry at the end of the cache, stamped (its block
// allocated when needed, the slots grown by blocks): the entry, or null when
// there is no cache or memory runs out.
_ZE_LayerRecord* db_layer_cache_append(_DB_ConnectionRecord* conn, int32_t stamp);
// Frees every entry with its coordinate references, and the cache.
void db_free_layers_cache(_DB_ConnectionRecord* conn);

// ---- XML column and raster-column caches ------------------------------------------

// A new zero-filled entry at the head of the XML column cache: the entry, or
// null when memory runs out.
DB_XmlCacheEntry* db_xml_cache_push(_DB_ConnectionRecord* conn);
void db_xml_cache_free(_DB_ConnectionRecord* conn);
// A node for the raster-column cache (from the free list when it has one),
// zero-filled and put at the head of the cache: the node, or null.
DB_RascolCacheNode* db_rastercolumn_cache_push(_DB_ConnectionRecord* conn);
// Frees both lists and what their nodes own.
void db_rastercolumn_cache_free(_DB_ConnectionRecord* conn);

// ---- Layer fetch area -------------------------------------------------------------

// Frees and clears every column buffer of the layer-record fetch, and an
// unfinished walk over the layers.
void db_free_layer_fetch_area(_DB_ConnectionRecord* conn);
