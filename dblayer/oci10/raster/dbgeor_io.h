#pragma once

// Raster columns of the DBMS's raster type (storage kind 2, GeoRaster): the
// business table's column holds an SDO_GEORASTER object (raster type,
// spatial extent, raster data table, raster id and metadata document) and
// the tiles lie in the column's raster data table ZEL_RDT_<n>.
//
// A query stream defines the column as objects, one a row of its batch; a
// fetched row hands out the object's raster id; the band records of a
// batch's rasters are read from their metadata documents with one statement
// (EXISTSNODE and EXTRACTVALUE). Tile and pixel queries read the raster
// data table. An insert stream binds the object db_geor_prepare_metadata
// made for the row's raster.
//
// Results: 0 or a negative engine code; -446 for metadata outside what the
// engine reads, its value in the stream's extended error text.

#include <cstdint>
#include <string>
#include <vector>

#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct DB_SDA_DEF;
struct DB_RASTER_TILE;
struct DB_RasterStream;

enum { DB_GEOR_INVALID_METADATA = -446, DB_GEOR_NO_RASTER = -235, DB_GEOR_MULTIVERSION = -326 };

// Whether the select-list position is a raster column of the raster type.
bool db_geor_query_is_raster(const _DB_StreamRecord* stream, int32_t position);
// Defines the position as one raster object a row of the stream's batch.
int db_geor_query_define(_DB_StreamRecord* stream, DB_SDA_DEF* sda, int32_t position);
// The raster id of batch row `row`: 0 with *id, 1 for a NULL raster.
int db_geor_row_raster_id(_DB_StreamRecord* stream, int32_t row, int32_t* id);

// What names the raster id of a raster column's row (a column name, after
// an alias and a dot): the column, or a raster object's raster id.
std::u16string db_raster_id_of_column(const WCHAR* column, int32_t mask);
// A version's raster object in its adds row: the object that
// db_geor_prepare_metadata made for the stream's raster (value false: a
// NULL raster), written into `column` of the row (row id, state) of the
// adds table; DB_NO_ROWS_UPDATED when the row is not there.
int db_geor_write_version_object(_DB_StreamRecord* stream, const WCHAR* adds, const WCHAR* column,
                                 const WCHAR* rowid_column, int32_t row, int64_t state, bool value);

// The band lists of the batch just fetched, from the rasters' metadata.
int db_geor_collect_bands(_DB_StreamRecord* stream);

// The tile query of the stream's raster constraint over the raster data
// table.
int db_geor_init_tile_query(_DB_StreamRecord* stream);
// The tile of row k of the tile array: band numbers 1-based, the length
// as stored, the band types and pixel count of the current row's first band.
void db_geor_tile_of_row(_DB_StreamRecord* stream, int32_t k, DB_RASTER_TILE* tile);
// The pixel-data query of one raster, band (1-based), level and tile
// rectangle: its rows and columns as given (no offsets), each tile's length
// the caller's.
int db_geor_pixel_query(_DB_StreamRecord* stream, LONG raster_id, LONG band, LONG level,
                        int32_t min_column, int32_t min_row, int32_t max_column, int32_t max_row,
                        LONG max_tile_bytes);

// Before an insert's or update's row is written: the raster column's
// placeholder bound to the object db_geor_prepare_metadata made (a NULL
// object when the row's raster is NULL or none was made). 0 when the stream
// has no such column.
int db_geor_bind_row(_DB_StreamRecord* stream, DB_SDA_DEF* sda, const int16_t* indicators,
                     bool update);

// After a statement that took the row's raster object failed without
// writing the row and is made again (an update retried through the layer's
// feature table): the next bind takes the same object.
void db_geor_rebind_row(_DB_StreamRecord* stream);

// Whether the stream's next update bind takes its raster object (the row's
// raster was prepared and its indicator gives a value).
bool db_geor_value_pending(_DB_StreamRecord* stream, const int16_t* indicators);

// The rows a replacing update writes its raster into: the ROWIDs (as text)
// of target's rows the condition selects, read with the stream's
// parameters; a condition that names the layer's shapes' attributes
// reaches them as the table's delete does. 0 or the code.
int db_geor_update_rows(_DB_StreamRecord* stream, const WCHAR* owner, const WCHAR* target,
                        const WCHAR* where, std::vector<std::u16string>* rows);

// One raster written into several rows: after a row took the stream's
// raster object, the object becomes the next row's own copy (the raster's
// blocks of every level under a new raster id), which the next bind takes.
// 0 or the code.
int db_geor_copy_for_next_row(_DB_StreamRecord* stream);

// The highest raster id of a GeoRaster column (0 when none): 0 or the code.
int db_geor_max_raster_id(_DB_ConnectionRecord* conn, LONG rastercolumn_id, int32_t* id);

// Hides the level-0 block of the tile's band (1-based), row and column of
// the raster DB_geor_query_update_raster found for the stream: 0, -235 when
// the stream has none, or the failure (dbgeor_mosaic.cpp).
int db_geor_save_conflict_tile(_DB_StreamRecord* stream, const DB_RASTER_TILE* tile);

// Frees the stream's raster objects.
void db_geor_state_free(_DB_ConnectionRecord* conn, DB_RasterStream* state);
