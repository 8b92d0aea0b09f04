// Raster values of export files: the raster attribute of a row with its
// bands, colour maps and the tiles of every pyramid level, written after
// the row's columns and read back either at once (only the raster's
// statistics are kept) or in batches handed to a raster loader.
#pragma once

#include "zeltypes.h"
#include "zlxinfo.h"
#include "zlxvol.h"

struct ZE_RASBANDINFO;
struct ZE_RASCONSTRAINT;
struct ZE_RASTERATTR;
struct ZE_RASTILEINFO;

enum {
    // What a reader takes of a raster value: pyramid levels, bands, and
    // the tile records of one batch.
    ZLX_MAX_RASTER_LEVEL = 30,
    ZLX_MAX_RASTER_BANDS = 1024,
    ZLX_MAX_TILE_BATCH = 512,
    ZLX_MAX_LEVEL_TILES = 1 << 24, // tiles across or down a level
};

// Where a writer takes a raster's tiles from instead of the row's stream
// and the auxiliary stream of the pyramid levels (a loader's own source).
// query starts the tiles of the constraint's level (0 or an engine code);
// next gives the following tile, its pixels valid until the next call (0,
// -4 after the last tile, or an engine code).
struct ZLX_TILE_SOURCE {
    int (*query)(void* data, ZE_RASTERATTR* raster, ZE_RASCONSTRAINT* constraint);
    int (*next)(void* data, ZE_RASTILEINFO* tile);
    void* data;
};

// Sets the options object's tile source (null: the row's stream).
void ZES_zlxinfo_set_tile_source(ZE_ZLXINFO* options, const ZLX_TILE_SOURCE* source);
// Sets the stream whose rows are being written (null: none): the raster
// value of a row and its level-0 tiles are read from it.
void ZES_zlxinfo_set_source_stream(ZE_ZLXINFO* options, _ZE_StreamRecord* stream);

// The bytes of a colour map's entries as a file carries them: -1 when
// they do not fit a block.
LONG S_zlxfile_colormap_bytes(LONG type, LONG data_type, LONG count);
// The tiles of a raster being written, levels 0 ... max_level.
int S_zlxfile_XDR_write_rasterTile(ZE_ZLXINFO* options, ZE_RASTERATTR* raster, LONG max_level);
// All tiles of the raster just read (levels 0 ... the options object's
// raster_max_level) into the raster's statistics; the pixels are dropped.
int S_zlxfile_XDR_read_rasterTiles(ZE_ZLXINFO* options, ZE_RASTERATTR* raster);

#include "zelentry.h"
#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zlxraster_entries.h"
#undef ZEL_ENTRY
