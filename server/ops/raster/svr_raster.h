// Raster columns, raster bands and rasters on the server: the handlers of
// the raster administration commands and the operations behind them. Each
// handler reads its request, runs the operation and answers the status
// (then its results) through clntret.
#pragma once

#include "svr_info.h"

// Raster columns.
int SV_rastercolumn_create(srvr_info* handle);
int SV_rastercolumn_alter(srvr_info* handle);
int SV_rastercolumn_delete(srvr_info* handle);
int SV_rastercolumn_get_by_id(srvr_info* handle);
int SV_rastercolumn_get_by_name(srvr_info* handle);
int SV_rastercolumn_get_list(srvr_info* handle);
int SV_rastercolumn_grant_access(srvr_info* handle);
int SV_rastercolumn_revoke_access(srvr_info* handle);

// Raster bands.
int SV_rasterband_create(srvr_info* handle);
int SV_rasterband_alter(srvr_info* handle);
int SV_rasterband_delete(srvr_info* handle);
int SV_rasterband_get_by_id(srvr_info* handle);
int SV_rasterband_get_list(srvr_info* handle);
int SV_rasterband_get_object(srvr_info* handle);

// Rasters.
int SV_raster_create(srvr_info* handle);
int SV_raster_delete(srvr_info* handle);
int SV_raster_get_by_id(srvr_info* handle);
int SV_raster_add_band(srvr_info* handle);
int SV_raster_drop_band(srvr_info* handle);

// The raster and band rows that the raster operations of the streams make,
// with the same steps as the opcodes': 0 or the engine code (the
// connection's extended error kept).
struct ZE_RASTERINFO;
struct ZE_RASBANDINFO;
int SV_raster_row_create(srvr_info* handle, ZE_RASTERINFO* raster);
int SV_rasterband_row_create(srvr_info* handle, ZE_RASBANDINFO* band, const unsigned char* colormap,
                             LONG length);
int SV_raster_row_add_band(srvr_info* handle, LONG column_id, LONG band_id, LONG raster_id);
// The band leaves its raster (keeping its rows and tiles); the band's
// definition rewritten without band objects.
int SV_raster_row_drop_band(srvr_info* handle, LONG column_id, LONG band_id, LONG raster_id);
int SV_rasterband_row_alter(srvr_info* handle, ZE_RASBANDINFO* band);

// The raster column of a registered table, its coordinate reference not
// kept: 0, DB_RASTER_NO_COLUMN without one, or the layer's code.
struct ZE_RASCOLINFO;
struct ZE_REGINFO;
int SV_registration_rastercolumn(srvr_info* handle, const ZE_REGINFO* reg, ZE_RASCOLINFO* info);

// The raster column of a history table, made like the business table's
// column of `base` in the engine's own tables (the history registration's
// raster flag set), and removed again with its tables: 0 or the code.
int rastercolumn_create_history(srvr_info* handle, const ZE_REGINFO* base, ZE_REGINFO* history);
int rastercolumn_remove_history(srvr_info* handle, const WCHAR* history_table);

// The raster column of a view (named column as the view names it) over the
// raster column base_id that the view shows: its definition row, its views
// over the base column's tables and the view registration's raster flag;
// 0 or the code.
int rastercolumn_view_create(srvr_info* handle, const WCHAR* view, const WCHAR* column,
                             LONG base_id);

// The raster column of a table (column null: its only one) removed (mode
// not 0) or emptied (mode 0), with the history table's column of an
// archiving table: 0, -226 "Raster column not found" or the failure.
int rastercolumn_remove(srvr_info* handle, const WCHAR* table, const WCHAR* column, LONG mode);
