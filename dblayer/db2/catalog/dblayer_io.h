#pragma once
// Layer definitions of a DB2 instance: a layer is a spatial column of a
// user table that the spatial extender knows; the engine keeps one row of
// LAYERS for it, written only through its procedures zel_insert_layer,
// zel_delete_layer, zel_update_ly_ext and zel_rename_layer. Beside the row:
// the spatial reference a layer's coordinate reference maps to, the
// METADATA row that keeps the spatial index's grid sizes, the view test,
// and the mapping between the extender's type names, a geometry type code
// and the engine's entity flags.
//
// Every function returns 0 or a negative engine code with the connection's
// extended error set. A procedure's message code -20998..-20001 becomes
// that code + 20000 (database code 0); any other gives -51 with the code as
// the database code.
//
// Transactions: the insert and the rename leave their work to the caller;
// the delete commits before it unregisters the column; the extent is
// written and committed on the second connection.
#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;
typedef struct SgCoordRefRec* SG_COORDREF;

enum {
    DB_LAYER_EF_POINT = 0x2,
    DB_LAYER_EF_SIMPLE_LINE = 0x4,
    DB_LAYER_EF_LINE = 0x8,
    DB_LAYER_EF_AREA = 0x10,
    DB_LAYER_EF_AUTO_REGISTERED = 0x20,
    DB_LAYER_EF_64BIT = 0x80,
    DB_LAYER_EF_Z = 0x10000,
    DB_LAYER_EF_MULTIPART = 0x40000,
    DB_LAYER_EF_MEASURES = 0x80000,
    DB_LAYER_EF_LOAD_ONLY = 0x100000,
    DB_LAYER_EF_SPATIAL_TYPE = 0x8000000,
    DB_LAYER_EF_VIEW = 0x20000000
};

enum {
    DB_LAYER_ERR_EMPTY_NAME = -86, // a table name of white space only
    DB_LAYER_MSG_EXISTS = -20019   // the procedures' "layer exists"
};

// The geometry type codes of the extender's types.
enum {
    DB_GEO_GEOMETRY = 0,
    DB_GEO_POINT = 1,
    DB_GEO_CURVE = 2,
    DB_GEO_LINESTRING = 3,
    DB_GEO_SURFACE = 4,
    DB_GEO_POLYGON = 5,
    DB_GEO_GEOMCOLLECTION = 6,
    DB_GEO_MULTIPOINT = 7,
    DB_GEO_MULTICURVE = 8,
    DB_GEO_MULTILINESTRING = 9,
    DB_GEO_MULTISURFACE = 10,
    DB_GEO_MULTIPOLYGON = 11
};

// The layer's LAYERS row; the spatial column is registered with the
// extender first unless the layer is auto-registered (0x20, stripped from
// the row), and the grid sizes are saved after. -86, -19 (exists), -16 (an
// auto-registered layer's row exists), the extender's codes, -51.
int DB_sp_layers_def_insert(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The row deleted (the cached entry first), committed, and the column
// unregistered (one no longer registered counts as done).
int DB_sp_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id);
// A new envelope and z/m ranges (zm: minz, minm, maxz, maxm; a range whose
// minimum exceeds its maximum is stored as NULL). The ordinary connection
// is current again on every path.
int DB_sp_layers_def_update_extent(_DB_ConnectionRecord* conn, LONG layer_id,
                                   const LFLOAT envelope[4], const LFLOAT zm[4]);
int DB_sp_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                       const WCHAR* new_table);
// Rewrites the layer's row (names, reference and creation date stay) and
// brings its spatial reference in line with the coordinate reference: one
// the layer alone uses is altered in place, a shared one is left for one
// that matches (found or made). Layer_mask 8 with srid 0 first moves the
// layer's shapes (and its adds table's) to the new reference: the adds
// table's check constraints and the spatial indexes are set aside while
// the shapes are rewritten, put back after, and the statistics refreshed.
int DB_sp_layers_def_update(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
// The spatial reference of the coordinate reference, created when none
// matches: 0 with *srid, -51 or the procedure's code.
int db_find_srid(_DB_ConnectionRecord* conn, SG_COORDREF ref, LONG* srid);
// Whether the layer's table exists and has its spatial column: 0 with
// *table_exists and *exists, or -51.
int db_layer_column_exists(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                           bool* table_exists, bool* exists);
// The layer's spatial column registered with the extender under the
// system of its reference (registered already counts as done): 0, -129
// (no such column) or the failure.
int db_layer_register_column(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// Inserts or updates the layer's "ZELSpatialIndex" METADATA row.
int db_save_spatial_index(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer);
// *is_view 1 when the layer's table is a view: 0, -37 (no such table), -51.
int db_is_layer_a_view(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer, int* is_view);
// The code of an extender type name (first listed name the text holds):
// false with code 0 when it holds none.
bool db_get_geo_type_by_name(const char* name, int* code);
void db_eflags_to_geo_type(ULONG eflags, int* code);
void db_geo_type_to_eflags(int code, ULONG* eflags);

// Left from older releases: each writes a line to standard error and
// returns -1.
int DB_layers_def_insert(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
int DB_layers_def_delete(_DB_ConnectionRecord* conn, LONG layer_id);
int DB_layers_def_update(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
int DB_layers_def_change_table_name(_DB_ConnectionRecord* conn, LONG layer_id,
                                    const WCHAR* new_table);
