// The ST_GEOMETRY metadata of a table's columns kept through the type's
// package st_geom_cols_util: renamed with its table, removed with its
// column. Internal to the layer.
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
