#pragma once

// Indexes of tables (create one or several, drop, describe, the table of an
// index, rebuild after bulk loads), views over engine tables, optimizer
// statistics of a table and its per-object tables, and filling a UUID
// column of a registered table.
//
// Every table, view, index and column name that reaches a statement text is
// checked first as dbtable_io.h says (-322 before any SQL runs); values
// travel as bind variables.

#include <cstdint>

#include "zelrecdefs.h"
#include "zelrecords.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;

// Engine codes of this file.
enum {
    DB_ERR_COLUMN_NOT_FOUND = -38,
    DB_ERR_INDEX_EXISTS = -63,
    DB_ERR_INDEX_NOT_FOUND = -64,
    DB_ERR_VIEW_TWO_LAYERS = -133,
    DB_ERR_NOT_MULTIVERSIONED = -178,
    DB_ERR_NO_RASTER_COLUMN = -226,
    DB_ERR_VIEW_EXISTS = -238,
    DB_ERR_VIEW_NOT_FOUND = -239,
    DB_ERR_VIEW_TWO_RASTERS = -247,
    DB_ERR_NO_XML_COLUMN = -343,
};

// Objects of a statistics gathering (mask bits); 246 is every one, with the
// objects that do not exist skipped.
enum {
    DB_STATS_ADDS = 0x2,
    DB_STATS_DELETES = 0x4,
    DB_STATS_LAYER = 0x10,
    DB_STATS_TABLE = 0x20,
    DB_STATS_RASTER = 0x40,
    DB_STATS_XML = 0x80,
    DB_STATS_OBJECTS = 0xf6,
    DB_STATS_TOLERANT = 246,
};

// Index families of a rebuild (mask bits).
enum {
    DB_REBUILD_RASTER = 0x1,
    DB_REBUILD_LAYER = 0x2,
    DB_REBUILD_VERSIONED = 0x4,
    DB_REBUILD_XML = 0x8,
    DB_REBUILD_ALL = 0x10,
};

// ---- Index creation and removal ---------------------------------------------------------

// CREATE [UNIQUE] INDEX index ON table (columns), columns one comma-separated
// text; the keyword's index parameter of the table kind (dbtable_io.h)
// appended. 0, -37 (no table), -38 (no column), -63 (the index or the column
// list exists), -87, -322, -51. spare is not used.
int DB_table_create_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* columns,
                          int unique, int spare, const WCHAR* index_name, const WCHAR* keyword,
                          int32_t kind);
// Several indexes in order; at the first failure the indexes made before
// it are dropped again and the failure is returned (codes as above; -65 /
// -66 for definitions that are not whole).
int DB_table_create_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, SHORT count,
                            const ZE_INDEX_DEFW* index_defs, const WCHAR* keyword, int32_t kind);
// The adds table's copy of a layer's shape index, with the keyword's
// A_INDEX_SHAPE.
int S_create_adds_tab_shape_index(_DB_ConnectionRecord* conn, const WCHAR* adds_table,
                                  const WCHAR* index_name, const WCHAR* columns,
                                  const WCHAR* keyword);
// CREATE INDEX index ON table(c1,c2,...) config_text (may be null): 0, -63,
// -322, -51.
int db_table_create_index_by_config_string(_DB_ConnectionRecord* conn, const WCHAR* table,
                                           const WCHAR* const* columns, int count,
                                           const WCHAR* index_name, const WCHAR* config_text);
// "drop index <name>", the name upper-cased: 0, -64, -322, -51. The table
// is not used.
int DB_table_drop_index(_DB_ConnectionRecord* conn, const WCHAR* table, const WCHAR* index_name);

// ---- Index descriptions ----------------------------------------------------------------

// The indexes of a table, one definition per index (ordered by name, its
// columns in index order, each ascending): a new array (free it with
// ZE_table_free_index_descriptionsW_API) and its count. 0 (count 0 and a
// null array for none), -322, -51, -12.
int DB_table_describe_indexes(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                              ZE_INDEX_DEFW** index_defs);
// The table of one of the current user's indexes (table_out: 160 units):
// 0, -64, -322, -51.
int DB_table_get_name_from_index_name(_DB_ConnectionRecord* conn, const WCHAR* index_name,
                                      WCHAR* table_out);

// ---- Views -----------------------------------------------------------------------------

// CREATE VIEW view [(view columns)] AS SELECT items FROM construct tables
// [WHERE construct where]. The outputs name the layer's spatial column and
// the raster column the view exposes (layer id 0 and empty names for none;
// the column named as the view names it). 0, -133 (two layers), -247 (two
// rasters), -238 (the view exists), -37, -38, -322, -66, -51; views over
// DBMS spatial-type layers -196.
int DB_table_create_view(_DB_ConnectionRecord* conn, const WCHAR* view, SHORT view_column_count,
                         SHORT select_count, const WCHAR* const* view_columns,
                         const WCHAR* const* select_items, const ZE_SQL_CONSTRUCTW* construct,
                         LONG* layer_id, WCHAR* spatial_column, LONG* raster_id,
                         WCHAR* raster_column);
// "drop view <name>", the name upper-cased: 0, -239, -25, -322, -51.
int DB_view_drop(_DB_ConnectionRecord* conn, const WCHAR* view);
// The business table of a multiversion view (table_out: 160 units), or an
// empty text: 0, or -51 for a statement that cannot be set up.
int DB_is_mv_view(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* table_out);

// ---- Statistics, rebuild, UUIDs --------------------------------------------------------

// Gathers optimizer statistics of the objects of the mask (the table
// itself without any object bit), and of their indexes; index_name "ALL"
// gathers every index of them, another name that one index. options is not
// used. 0, -37, -64, -178, -20, -226, -343, -25, -322, -51.
int DB_table_update_dbms_stats(_DB_ConnectionRecord* conn, const WCHAR* table,
                               const WCHAR* index_name, const WCHAR* options, LONG mask);
// Rebuilds the indexes of the families of the mask of the registration's
// table. 0; -1 for a failed rebuild (the Oracle number as the connection's
// error code; the indexes rebuilt before stay rebuilt); -20, -226, -51.
// name is not used.
int DB_table_rebuild_index(_DB_ConnectionRecord* conn, const WCHAR* name, LONG mask,
                           ZE_REGINFO registration);
// Gives every row of the registration's table (and of its adds table when
// multiversioned) a new UUID in the column, committing at the connection's
// autocommit interval: 0, -13 (no UUID generator), -322, -51.
int DB_table_populate_uuid_column(_DB_ConnectionRecord* conn, const ZE_REGINFO* registration,
                                  const WCHAR* column);
