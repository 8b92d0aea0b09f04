// Layer definition rows: a row of the instance's LAYERS table joined to its
// spatial references, read into the engine's layer record (_ZE_LayerRecord,
// ZE_LAYERINFO). One row at a time for the layer cache (dblayer_cache.h),
// all rows in layer-id order for the enumeration, and the connected user's
// privileges on a layer's tables.
//
// Every read selects the same 47 columns (DB_LAYER_SELECT_LIST) followed by
// a FROM clause that joins LAYERS (alias ly) with SPATIAL_REFERENCES (sr)
// and, outer, with the secondary reference (sr2).
#pragma once

#include "zeldb_catalog.h"
#include "zeldb_codes.h"

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct _ZE_LayerRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

// The 47 columns of every layer read, in their order.
extern const char* const DB_LAYER_SELECT_LIST;
// The FROM clause of the reads (three %U: LAYERS, spatial references twice),
// ending in "WHERE ly.srid = sr.srid"; the callers append their conditions.
extern const char* const DB_LAYER_FROM_CLAUSE;

// Capacities (UTF-16 units, terminator included).
enum {
    DB_LAYER_SRTEXT_UNITS = 1024, // srtext column; its 8-bit copy has 1024 bytes
    DB_LAYER_NAME_UNITS = 32,
    DB_LAYER_TABLE_UNITS = 160,
};

// The empty Z or measure range a null column reads as.
constexpr double DB_LAYER_EMPTY_RANGE_MIN = 9.999e35;
constexpr double DB_LAYER_EMPTY_RANGE_MAX = -9.999e35;

// The parameters of one single-row read: the names and id the statement's
// conditions bind (each only when its flag is set) and the buffer that
// receives the srtext column.
struct DB_LayerReadParams {
    WCHAR database[DB_LAYER_NAME_UNITS];
    WCHAR table[DB_LAYER_TABLE_UNITS];
    WCHAR column[DB_LAYER_NAME_UNITS];
    WCHAR owner[DB_LAYER_NAME_UNITS];
    int32_t layer_id;
    int32_t bind_database; // no statement of this layer binds it (kept for the other DBMS)
    int32_t bind_table;    // ":table_name"
    int32_t bind_column;   // ":column_name"
    int32_t bind_owner;    // ":owner_name"
    int32_t bind_layer_id; // ":layer_id"
    WCHAR srtext[DB_LAYER_SRTEXT_UNITS];
};

// Runs one prepared read of the 47 columns (sql: the whole statement) and
// returns the layer. With to_cache set the row goes through the layer cache
// (db_layer_cache_copy: insert set adds an entry, clear updates the
// matching one) and *out points to the entry; with to_cache clear the row
// is copied into *out, the caller's record, whose coordinate references
// (created when missing) are kept and filled. 0, -20 (no row), -25, -51,
// -12 or the prepare's code.
int db_layer_get_info(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream, const WCHAR* sql,
                      _ZE_LayerRecord** out, DB_LayerReadParams* params, int insert, int to_cache);

// The bulk enumeration behind DB_layer_first (sql given: the whole
// statement) and DB_layer_next (sql null): 0 with the next layer copied
// into *out (its coordinate references created when missing), -4 after the
// last, -51, -12.
int db_layer_next(_DB_ConnectionRecord* conn, const WCHAR* sql, _ZE_LayerRecord* out);
// Frees the connection's enumeration area (also at connection close).
void db_layer_bulk_free(_DB_ConnectionRecord* conn);

// The connected user's privilege bits on one table ("owner.table", the
// connected user by default): 0, -25 (none), -51.
int db_get_access_info_table(_DB_ConnectionRecord* conn, _DB_StreamRecord* stream,
                             const WCHAR* table, LONG* bits);
// Whether the connected user can read the table (owner may be null or
// empty: the user's own), asked of the table itself: 0 with *selectable
// set (false when the table does not exist or is not the user's to read),
// or -51.
int db_table_selectable(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                        bool* selectable);
// The user's ANY TABLE system privileges as privilege bits, read once per
// connection: 0 or -51.
int db_get_global_privileges(_DB_ConnectionRecord* conn, LONG* bits);
// Frees the connection's privilege statement.
void db_get_access_info_clear(_DB_ConnectionRecord* conn);

// The time of last modification of LAYERS that the cache compares: the
// server's callback when it gave one, else the current time in seconds.
int32_t db_layer_get_TLM(_DB_ConnectionRecord* conn, LONG layer_id);

// Coordinate-reference objects of a caller's layer record: created (each
// with its 1024-byte text buffer) when missing; freed with their buffers.
// 0, -12 or a mapped shape-library error.
int db_layer_record_alloc_coordrefs(_ZE_LayerRecord* layer);
// Coordinate references of spatial-reference records: made with their
// text buffer (0 or -12), filled from a SPATIAL_REFERENCES row (text null:
// none), freed with their buffers.
struct DB_CoordRefValues {
    double falsex, falsey, xyunits, falsez, zunits, falsem, munits;
    int32_t srid, object_flags;
    double xytol, ztol, mtol;
};
void db_coordref_fill(_DB_ConnectionRecord* conn, SG_COORDREF ref, const DB_CoordRefValues& v,
                      const WCHAR* text);
// The 8-bit coordinate-system text kept beside a reference made here
// (1024 bytes), or null for a reference made elsewhere.
char* db_coordref_text(void* coordref);
// The spatial-reference object flags kept beside such a reference (0x10:
// an absent secondary reference), or null.
int32_t* db_coordref_object_flags(void* coordref);
