#pragma once

// Raster bands on DB2: band rows of ZEL_BND_<n>, their serialized objects in
// ZEL_AUX_<n> (2 statistics, 3 colour map, 4 transform list, 5 VLB
// metadata, 6 the server's 8-byte object), and the blocks of ZEL_BLK_<n>:
// deleted in bounded statements, saved (band id negated) before the server
// rewrites them and restored or deleted when its update ends.
//
// The band record's values: [0] band id, [1] sequence number, [2] creation
// and [3] modification date, [4] band flags (bits 16-31 the highest pyramid
// level, 0x4000 no level 1, 0x800 pyramid blocks numbered as level 0's),
// [5] band types (bits 16-31 the pixel type, types >> 19 the bits per
// cell; bits 8-9 value 1 triples them), [6] width, [7] height, [8] block
// width, [9] block height, in cells.

#include "dbraster.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_RASBANDINFO;

// Inserts (updates) the band row, committed outside a user transaction:
// 0, -194 (-258 for an update: the sequence number is taken), -51.
int DB_rasterband_def_insert(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
int DB_rasterband_def_update(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
// The band's blocks, objects and row.
int DB_rasterband_def_delete(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
// One band: 0, -233.
int DB_rasterband_get_info_by_id(_DB_ConnectionRecord* conn, void* stream, LONG rastercolumn_id,
                                 LONG band_id, ZE_RASBANDINFO* band);
// The bands of the column, or of one raster (raster id above 0), by band
// id: a new array (free()) of *count records.
int DB_rasterband_get_info_list(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                                ZE_RASBANDINFO** bands, LONG* count);
// The band cursor: the next band, -4 at the end.
int db_rasterband_First(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG raster_id,
                        ZE_RASBANDINFO* band);
int db_rasterband_Next(_DB_ConnectionRecord* conn, LONG rastercolumn_id, ZE_RASBANDINFO* band);
int DB_rasterband_get_max_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, LONG* max);

// One auxiliary row: read into a new block (free()) of the stored length
// (null and 0 without a row); written (replacing the band's object of the
// type), committed when asked. -66 (type outside 2-6), -65, -232, -12.
int DB_rasterband_get_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, void** data,
                                        LONG* length);
int DB_rasterband_set_serialized_object(_DB_ConnectionRecord* conn, LONG rastercolumn_id,
                                        LONG raster_id, LONG band_id, LONG type, const void* data,
                                        LONG length, int commit);

// Blocks of a range (first column, first row, last column, last row at the
// first level; halved for each next level) at levels first to last.
int DB_rasterband_save_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, LONG first, LONG last);
int DB_rasterband_restore_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                  const ENVELOPE* extent, LONG first, LONG last);
// current 1: the current blocks; 0: the saved copies.
int DB_rasterband_delete_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                 const ENVELOPE* extent, LONG first, LONG last, int current);
int DB_rasterband_delete_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                               const ENVELOPE* extent, int current);
// Level 0: the current blocks that have a saved copy deleted, the copies
// restored.
int DB_rasterband_restore_tiles(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band,
                                const ENVELOPE* extent);
// Every block of the band at every level.
int db_rasterband_delete_data(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
// Another database's raster storage: 0.
int DB_geor_update_pyramid(_DB_ConnectionRecord* conn, ZE_RASBANDINFO* band);
