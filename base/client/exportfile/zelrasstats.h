// Raster statistics over the rasters of an export file (per raster and per
// raster column), and the tile geometry helpers of the raster codecs: tiles
// across and down and the first tile of a pyramid level, the band records
// of a raster read from a file and the band properties copied up into the
// raster attribute.
#pragma once

#include "zeltypes.h"

struct ZE_RASTERATTR;
struct ZE_RASCOLINFO;
struct ZE_RASBANDINFO;
struct ZE_RASTILEINFO;
struct ZE_ZLXINFO;

// One raster: its identity, copied from the raster attribute, and its tiles.
struct ZES_RASATTRSTATS {
    LONG column_id;
    LONG raster_id;
    LONG bands;
    LONG tile_width;
    LONG tile_height;
    LONG pixel_bits;
    LONG tile_count;
    LFLOAT tile_bytes;
    LONG max_tile_bytes;
    LONG min_tile_bytes;
    LFLOAT avg_tile_bytes;
};

// One raster column, over all its rasters.
struct ZES_RASCOLSTATS {
    LONG column_id;
    LONG max_raster_id;
    LONG min_raster_id;
    LONG images;
    LONG null_images;
    LONG total_bands;
    LONG max_bands;
    LONG min_bands;
    LFLOAT avg_bands;
    LONG sum_band_width;
    LONG sum_band_height;
    LONG max_band_width;
    LONG min_band_width;
    LONG max_band_height;
    LONG min_band_height;
    LFLOAT avg_band_width;
    LFLOAT avg_band_height;
    LONG total_tiles;
    LONG max_tiles_per_band;
    LONG min_tiles_per_band;
    LFLOAT avg_tiles_per_band;
    LONG sum_pixel_bits;
    LONG max_pixel_bits;
    LONG min_pixel_bits;
    LFLOAT avg_pixel_bits;
    LONG sum_tile_width;
    LONG sum_tile_height;
    LONG max_tile_width;
    LONG min_tile_width;
    LONG max_tile_height;
    LONG min_tile_height;
    LFLOAT avg_tile_width;
    LFLOAT avg_tile_height;
    LFLOAT tile_bytes;
    LONG max_tile_bytes;
    LONG min_tile_bytes;
    LFLOAT avg_tile_bytes;
    LFLOAT minx;
    LFLOAT miny;
    LFLOAT maxx;
    LFLOAT maxy;
};

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelrasstats_entries.h"
#undef ZEL_ENTRY
