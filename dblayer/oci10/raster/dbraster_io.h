#pragma once

#include "zeldb_codes.h"
#include "zeldb_raster.h"

// The tiles and bands of a stream's raster column kept in the engine's own
// tables: the tile insert of insert and update streams (array inserts into
// the block table, a commit every commit_threshold bytes outside a user
// transaction), the tile query of a raster constraint and the pixel-data
// query of one band and level, the band lists of a query's fetched batch
// and the raster id of the row an update names.
//
// Everything that lives between calls is the stream's raster state
// (DB_RasterStream, below), made on first use and freed by every
// DB_stream_close with the buffers, lists and the raster constraint; the
// statements live in the stream's raster_sda slots, which DB_stream_close
// frees. The raster buffer of a stream has 4 x R bytes, R being the ninth
// stream setting (reserved1) when positive, else DB_RASTER_BUFFER_WORDS.
//
// A raster column of the DBMS's raster type (kind 2) keeps its tiles in its
// raster data table and its bands in the rasters' metadata (dbgeor_io.h).
//
// Results: 0 or a negative engine code; a DBMS failure is recorded as the
// stream's extended error and written to the connection's error log with
// the name of the call.

#include <cstdint>

#include "dbraster.h"
#include "zeltypes.h"

struct _DB_ConnectionRecord;
struct _DB_StreamRecord;
struct ZE_REGINFO;
struct _DB_StateSelect;
struct ZE_RASCONSTRAINT;
struct ZE_RASBANDINFO;
struct STREAM_ROW;

// The array buffers of tile rows: one for the tile and pixel queries, one
// for the array insert. All arrays are carved from one buffer.
struct DB_TILE_ARRAY {
    int32_t slot_size;
    int32_t capacity;
    int32_t fetched;
    int32_t consumed;
    int32_t end_status;
    int32_t buffer_size; // 0: not allocated
    char* buffer;
    int32_t* band_ids;
    int32_t* levels;
    int32_t* rows;
    int32_t* columns;
    int32_t* band_types;
    int32_t* pixel_counts;
    char* data;
    uint16_t* lengths;
    // The GeoRaster tile and pixel queries: each block's stored length in
    // the 4 bytes reserved a row (a compressed block may pass 65535 bytes).
    uint32_t* stored_lengths;
    // The GeoRaster tile and pixel queries: the driver's code of each
    // block's fetch (1406: the block was longer than its slot and read in
    // part), in the 4 bytes reserved a row.
    uint16_t* cut_codes;
};

// The array buffers of band rows (222 bytes a row).
struct DB_BAND_ARRAY {
    char* buffer;
    int32_t buffer_size; // 0: not allocated
    int32_t capacity;
    int32_t fetched;
    int32_t consumed;
    int32_t end_status;
    int32_t *rasterband_id, *sequence_nbr, *raster_id, *band_flags;
    double *eminx, *eminy, *emaxx, *emaxy;
    int32_t *cdate, *mdate, *band_width, *band_height, *block_width, *block_height;
    double *block_origin_x, *block_origin_y;
    int32_t* band_types;
    WCHAR (*name)[64];
    int16_t* name_indicators;
};
enum { DB_BAND_ROW_BYTES = 222 };

// The band records of one batch row.
struct DB_RasterBandList {
    int32_t capacity;
    int32_t count;
    ZE_RASBANDINFO* bands;
};

// Statement slots of the stream's raster_sda.
enum {
    DB_RASTER_SDA_TILE = 0,
    DB_RASTER_SDA_RASTER_ID = 1,
    DB_RASTER_SDA_TILE_INSERT = 2,
    DB_RASTER_SDA_TILE_ARRAY_INSERT = 3,
    DB_RASTER_SDA_BAND = 4,
    DB_RASTER_SDA_CONFLICT = 5
};

struct DB_RasterSortEntry {
    int32_t raster_id;
    int32_t batch_row;
};
struct DB_RasterBandNode;

struct DB_GeorState;

struct DB_RasterStream {
    int32_t buffer_words; // R
    DB_GeorState* geor;   // the raster objects of a GeoRaster column (dbgeor_io.cpp)
    WCHAR tile_table_name[260];
    // The raster constraint (a copy; bands owned) and the tile offsets.
    int32_t constraint_set;
    int32_t level;
    int32_t band_count;
    int32_t* bands;
    int32_t envelope_given;
    int32_t min_column, min_row, max_column, max_row;
    int32_t interleave;
    int32_t column_offset;
    int32_t row_offset;
    WCHAR* tile_sql;
    int32_t raster_id;
    int32_t pixel_band, pixel_level, pixel_min_column, pixel_max_column, pixel_min_row,
        pixel_max_row;
    int64_t bytes_since_commit;
    int64_t commit_threshold;
    DB_TILE_ARRAY tile_array;
    DB_TILE_ARRAY insert_tile_array;
    int32_t insert_band_id, insert_row, insert_column, insert_level;
    int32_t insert_raster_id; // a GeoRaster tile's raster
    int32_t mosaic_raster_id; // the GeoRaster raster an update's mosaic edits
    int32_t conflict_band_id, conflict_row, conflict_column, conflict_level;
    // The band query of a query stream.
    WCHAR* band_sql;
    DB_BAND_ARRAY band_array;
    DB_RasterSortEntry* sort_list;
    DB_RasterBandList* band_lists;
    int32_t band_list_rows;
    DB_RasterBandNode* pending_bands;
    DB_RasterBandNode* free_band_nodes;
    void* raster_id_list; // number-table collection bound as ":numtab"
    int16_t raster_id_list_ind;
    int32_t bands_prepared;
    WCHAR raster_column_name[32];
    int32_t row_key_value;     // the raster id query's ":a<n>"
    WCHAR* raster_id_sql;      // the text the raster id query was prepared with (malloc)
    int32_t queried_raster_id; // and its output
    int32_t lf_data_id;        // the versioned query's log-file data id
    uint8_t source_state_varnum[24];
    uint8_t source_lineage_varnum[24];
};

// The stream's raster state, made on first use (null when memory runs out).
DB_RasterStream* db_raster_stream(_DB_StreamRecord* stream);

// Raster column set-up of a stream: the storage kind from the raster
// column's mask, the commit counter, the threshold, the raster column's
// name. 0, DB_RASTER_NO_COLUMN, -12 or the read's failure.
int db_raster_column_init(_DB_StreamRecord* stream);

// ---- Tile insert (dbraster_io.cpp) ----

// Prepares the stream's tile inserts (once per stream).
int db_init_insert_raster(_DB_StreamRecord* stream);

// ---- Tile and pixel queries (dbraster_io_query.cpp) ----

// ---- Band lists of a query's batch (dbraster_io_bands.cpp) ----

class RasterBandQuery {
  public:
    // Prepares the band query of a query stream with a raster column.
    static int initialize(_DB_StreamRecord* stream);
    // The band lists of the rows of the batch just fetched.
    static int getBands(_DB_StreamRecord* stream);
};

// The band query of a query stream whose raster column (the stream's
// raster column id) is among its result columns, set up when its query is
// executed: 0 when there is none.
int db_raster_query_setup(_DB_StreamRecord* stream);

// The bands of batch row `row` after getBands: 0 with the count and the
// records (the stream's, valid until the next batch); count 0 for a row
// without a raster. -65 for a null pointer, -66 for a row outside the batch.
int db_raster_row_bands(_DB_StreamRecord* stream, int row, int* count,
                        const ZE_RASBANDINFO** bands);

// ---- Raster id of an update's row (dbraster_io_id.cpp) ----
