#pragma once

// Fetch buffers: the connection's four pools of array buffers (attribute,
// feature, spatial-index, spatial-type) that streams borrow, and the layout
// of a prepared select's attribute array in the attribute buffer.
//
// Each pool is a singly linked list on the connection (DB_CursorCaches) whose
// first node is the head that db_cache_init allocates; nodes are appended on
// demand, lent to one stream at a time (in_use) and freed at connection
// close (db_buffer_pools_free, called by db_cache_free). A stream holds at
// most one node of each kind.
//
// Results: 0, -12 (memory), or the failure of the OCI call.

#include <cstdint>

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct DB_SDA_DEF;

// Buffer kinds, as bit masks.
enum {
    DB_BUF_ATTRIBUTE = 0x20,
    DB_BUF_FEATURE = 0x40,
    DB_BUF_SPIX = 0x80,
    DB_BUF_FEATURE_SPIX = 0x100,
    DB_BUF_SPATIAL_TYPE = 0x200,
    DB_BUF_FEATURE_ALT = 0x400 // taken like the feature kind
};

// The pool flag word of the connection (DB_CursorCaches::pool_flags).
enum {
    DB_POOL_ATTR_NOT_SET = 0x2,
    DB_POOL_START_BITS = 0xC,
    DB_POOL_SPATIAL_NOT_SET = 0x10,
    DB_POOL_INITIAL = 30,
    DB_POOL_ATTR_SET = 0x20,
    DB_POOL_FEATURE_SET = 0x40,
    DB_POOL_SPIX_SET = 0x80,
    DB_POOL_SPATIAL_SET = 0x200
};

enum {
    DB_SPIX_ROW_BYTES = 148,     // one spatial-index row
    DB_LONG_VALUE_BYTES = 60000, // a long binary or long value fetched in place
    DB_ROWID_TEXT_BYTES = 38,    // a row id as text (19 units)
    DB_ST_WORK_BYTES = 72,       // per-row ST_GEOMETRY work area
    DB_FEATURE_ROW16_ARRAYS = 6
};

struct DB_AttrBufferNode {
    int32_t size;
    void* buffer;
    int32_t in_use;
    DB_AttrBufferNode* next;
};

struct DB_SpixBufferNode {
    int32_t size;
    void* buffer;
    int32_t in_use;
    int32_t rows;
    DB_SpixBufferNode* next;
};

struct DB_FeatureBufferNode {
    int32_t array_bytes; // the feature array
    void* array;
    void* records; // per-row feature records
    int32_t record_bytes;
    int32_t row_count;
    int16_t* row16[DB_FEATURE_ROW16_ARRAYS]; // per-row arrays of `capacity` entries
    int32_t* row32[3];
    char (*row32b)[32];
    // ST_GEOMETRY storage (given on first use)
    void** st_objects;
    void** st_inds;
    void** st_lobs;
    double* st_envelopes; // 4 per row
    uint8_t* st_work;     // DB_ST_WORK_BYTES per row
    int32_t capacity;     // rows
    int32_t in_use;
    DB_FeatureBufferNode* next;
};

struct DB_SpatialTypeNode {
    int32_t in_use;
    int32_t capacity;
    void* tdo[4]; // SDO_GEOMETRY, SDO_POINT_TYPE, SDO_ELEM_INFO_ARRAY, SDO_ORDINATE_ARRAY
    void** geometries;
    void** geometry_inds;
    void** points;
    void** elem_infos;
    void** ordinates;
    void* work;
    void* features;
    void* sdo_record;
    DB_SpatialTypeNode* next;
};

// Pool heads: the four nodes db_cache_init allocates (0 or -12), and the
// whole pools with every buffer, freed at connection close; `counts` (may
// be null) receives the nodes of each pool (attribute, feature,
// spatial-index, spatial-type).
int db_buffer_pool_heads_alloc(_DB_ConnectionRecord* conn);
void db_buffer_pools_free(_DB_ConnectionRecord* conn, int counts[4]);

int db_buffer_attr_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);
int db_buffer_spatial_initialize(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream);
// Allocates one node's buffers for `kind` (node: a DB_*Node of that kind).
int db_cache_init_buffers(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, void* node,
                          int kind);
int db_cache_set_buffer_ptrs(_DB_StreamRecord* stream, int kinds);
int db_buffer_set_array_ptrs(_DB_StreamRecord* stream, int kinds);
void db_buffer_deactivate(_DB_StreamRecord* stream);
// Returns the stream's attribute node to its pool (the attribute buffers'
// free calls it).
void db_buffer_attr_release(_DB_StreamRecord* stream);
// Returns every node the stream holds (a stream that is freed).
void db_buffer_release_all(_DB_StreamRecord* stream);

// The buffers a cached cursor keeps (its DB_SDA_CURSOR_AREA::user, or a
// record of the cursor cache's own).
struct DB_CursorBuffers {
    DB_AttrBufferNode* attr;
    DB_FeatureBufferNode* feature;
    DB_SpixBufferNode* spix;
    DB_SpatialTypeNode* spatial;
    int32_t buffer_owned; // 1: the cursor adopted fresh buffers
};
int db_cache_buffer_check_status(_DB_StreamRecord* stream, DB_CursorBuffers* cursor);

// Lays out the attribute array of the stream's prepared select from its
// described columns.
int db_cache_init_attr_array(_DB_StreamRecord* stream);
// Makes the stream adopt the attribute arrays of a kept cursor: every
// position the cursor's area (its DB_SDA_CURSOR_AREA columns, indicators,
// lengths and return codes) names is read from the cursor's arrays, whose
// defines the cursor's statement keeps; a position the area leaves null
// stays the stream's. The stream's own arrays are kept aside and given
// back by db_cache_restore_attr_arrays (which the frees of the arrays call
// first). 0, -65, -66 or -12.
int db_cache_set_attr_handle(_DB_StreamRecord* stream, DB_SDA_DEF* cursor);
void db_cache_restore_attr_arrays(_DB_StreamRecord* stream);
// Frees what db_cache_init_attr_array allocated for the stream's columns.
void db_cache_free_attr_array(_DB_StreamRecord* stream);
