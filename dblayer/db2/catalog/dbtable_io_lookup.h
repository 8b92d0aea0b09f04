// Small reads of the layer and raster-column tables that the table
// operations need: whether a column of a table is a layer's spatial column
// or a raster column, and by which id.
#pragma once

#include <cstdint>

#include "zeltypes.h"

struct _DB_ConnectionRecord;

enum { DB_TABLE_LAYER_NOT_FOUND = -20, DB_TABLE_RASTER_NOT_FOUND = -226 };

// The layer on owner.table whose spatial column is column (names compared
// without letter case): 0 with *layer_id, -20 when there is none (also when
// the instance has no LAYERS table), -51 with the extended error.
int db_table_find_layer_column(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                               const WCHAR* column, int32_t* layer_id);
// The raster column of owner.table (column null: any of its raster
// columns): 0 with *rastercolumn_id, -226 when there is none (also without
// a RASTER_COLUMNS table), -51 with the extended error.
int db_table_find_raster_column(_DB_ConnectionRecord* conn, const WCHAR* owner, const WCHAR* table,
                                const WCHAR* column, int32_t* rastercolumn_id);
