// The ST_GEOMETRY metadata of a table's columns kept through the type's
// package st_geom_cols_util: renamed with its table, removed with its
// column; read back for a column's index table, its kind and the layer
// registered on an existing column. Internal to the layer.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _ZE_LayerRecord;

// The layer's table is now new_table in the metadata: 0, a package code
// (the stored-procedure convention) or -51.
int db_stgeom_rename_metadata(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                              const WCHAR* new_table);

// The column's metadata removed: 0, a package code or -51.
int db_stgeom_remove_geom_col_metadata(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                       const WCHAR* table, const WCHAR* column);

// An ST_GEOMETRY column of a subtype (ST_POLYGON ...) cannot be registered.
constexpr int DB_STGEOM_SUBTYPE_NOT_SUPPORTED = -320;

// The type's index table of the layer's column, "<owner>.S<geom_id>_IDX$"
// (at most `units` units with the terminator): 0, -37 when the column has
// no metadata row, -51 or a prepare code.
int db_stgeom_get_spix_table_name(_DB_ConnectionRecord* conn, const _ZE_LayerRecord* layer,
                                  WCHAR* name, int units);

// The geometry type the metadata gives the column (upper case, at most
// 32 units): 0 with the type, 1 when the column has no row, a prepare
// code or -51.
int db_stgeom_column_geometry_type(_DB_ConnectionRecord* conn, const WCHAR* owner,
                                   const WCHAR* table, const WCHAR* column, WCHAR type[33]);

// Completes a layer on an existing ST_GEOMETRY column: with the column's
// domain index its grid sizes (when the layer has none) and the engine
// spatial reference paired with its srid as coordinate reference; then
// the extent of the stored shapes (a table without shapes, or one the
// extent cannot be read from, leaves the layer's). 0 or an engine code.
int db_stgeom_get_external_layer_info(_DB_ConnectionRecord* conn, _ZE_LayerRecord* layer);
