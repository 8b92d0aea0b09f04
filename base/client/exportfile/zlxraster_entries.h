// The exported raster-value calls of export files, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zlxraster.h declares them from this list; the library's exported-symbol
// list is made from it. (No include guard: it is meant to be read more
// than once.)
// clang-format off

// A band of a raster value (1 / 0), a tile of the 9.2 form (band id, row,
// column, length, pixels) and of the 9.0 form (length, pixels). A tile
// reader grows the tile's pixels (heap, *capacity bytes) as they arrive.
ZEL_ENTRY(int, ZLXVOL_xdr_RASTERBAND, (ZLXVOLINFO* vol, ZE_RASBANDINFO* band), (vol, band))
ZEL_ENTRY(int, ZLXVOL_xdr_RASTERTILE, (ZLXVOLINFO* vol, ZE_RASTILEINFO* tile, LONG* capacity), (vol, tile, capacity))
ZEL_ENTRY(int, ZLXVOL_xdr_RASTERTILE_90, (ZLXVOLINFO* vol, ZE_RASTILEINFO* tile, LONG* capacity), (vol, tile, capacity))

// Tile-callback reading: a raster value read with the mode on leaves its
// tiles in the file, to be pulled in batches by the tile readers (count 0
// once the raster is complete); the batch stays the options object's.
ZEL_ENTRY(int, ZE_zlxinfo_set_raster_callback_mode, (ZE_ZLXINFO* options, int on), (options, on))
ZEL_ENTRY(int, ZES_zlxfile_XDR_init_rasterattr_callback, (ZE_ZLXINFO* options, ZE_RASTERATTR* raster, LONG tiles_across, LONG tiles_down), (options, raster, tiles_across, tiles_down))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_raster_tile_90, (ZE_ZLXINFO* options, ZE_RASTILEINFO** tiles, LONG* count), (options, tiles, count))
ZEL_ENTRY(int, ZES_zlxfile_XDR_read_raster_tile, (ZE_ZLXINFO* options, ZE_RASTILEINFO** tiles, LONG* count), (options, tiles, count))
// The tile source of a raster loader over an export file: the next batch
// by the file's release.
ZEL_ENTRY(int, ZES_RasterDataCallBack_func, (ZE_ZLXINFO* options, ZE_RASTILEINFO** tiles, LONG* count), (options, tiles, count))

// clang-format on
