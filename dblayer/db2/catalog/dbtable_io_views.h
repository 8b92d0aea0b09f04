// Views: a view made over the construct's tables (and whether it shows a
// layer's spatial column or a raster column), dropped, recognised as a view
// in the DB2 catalogue, or found as a registration's multiversion view.
#pragma once

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct ZE_REGINFO;

enum { DB_VIEW_TWO_LAYERS = -133, DB_VIEW_TWO_RASTERS = -247, DB_VIEW_NO_ROWS = -22 };

// CREATE VIEW view [(columns)] AS SELECT texts FROM tables [WHERE where],
// committed. A view over a layer's table that selects neither "*" nor the
// table's row-id column gets that column added. Outputs: the layer id and
// the spatial column's name in the view (0 and empty when none), the same
// for a raster column. 0; -133, -247 (a second one); -37, -38; -322 for a
// name that is no identifier; -65; -12; -51 (also when the view exists).
int DB_table_create_view(_DB_ConnectionRecord* conn, const WCHAR* view, SHORT view_column_count,
                         SHORT select_count, const WCHAR* const* view_columns,
                         const WCHAR* const* select_items, const ZE_SQL_CONSTRUCTW* construct,
                         LONG* layer_id, WCHAR* spatial_column, LONG* raster_id,
                         WCHAR* raster_column);
// DROP VIEW of the upper-cased name, committed: 0, -22, -25, -37, -51.
int DB_view_drop(_DB_ConnectionRecord* conn, const WCHAR* view);
// Sets flag 0x80 when SYSCAT.TABLES lists the registration's object as a
// view (a missing row changes nothing); commits the default transaction.
// 0, or -51 with the extended error.
int db_is_object_view(_DB_ConnectionRecord* conn, ZE_REGINFO* reg);
// The registered table whose multiversion view has the name (160 units with
// the terminator; empty when none): 0, or -51 with the extended error.
int DB_is_mv_view(_DB_ConnectionRecord* conn, const WCHAR* name, WCHAR* table);
// The views that read owner.table (SYSCAT.VIEWDEP), "OWNER.VIEW" each in
// name order, in one block of ZES_calloc'd strings (null and 0 when none);
// commits the default transaction. 0; -65; -12; -51 with the extended error.
int DB_view_get_dependent_views(_DB_ConnectionRecord* conn, const WCHAR* table, LONG* count,
                                WCHAR*** names);
