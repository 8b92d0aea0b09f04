// The public calls on raster tile descriptions, one line each, in the form
// zelentry.h describes. The implementations are in clrastileinfo.cpp, the
// public entries in clrastileinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rastileinfo_create, ZE_rastileinfo_create_API, "ZE_rastileinfo_create", (ZE_RASTILEINFO** tile), (tile), ())
// The pixel data is not the tile's: it stays.
ZEL_TRACED_ENTRY(void, ZE_rastileinfo_free, ZE_rastileinfo_free_API, "ZE_rastileinfo_free", (ZE_RASTILEINFO* tile), (tile), (ZT(rastertile, "tile", tile, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_get_band_id, ZE_rastileinfo_get_band_id_API, "ZE_rastileinfo_get_band_id", (const ZE_RASTILEINFO* tile, LONG* band_id), (tile, band_id), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "band_id", band_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_set_band_id, ZE_rastileinfo_set_band_id_API, "ZE_rastileinfo_set_band_id", (ZE_RASTILEINFO* tile, LONG band_id), (tile, band_id), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "band_id", &band_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_get_rowcol, ZE_rastileinfo_get_rowcol_API, "ZE_rastileinfo_get_rowcol", (const ZE_RASTILEINFO* tile, LONG* row, LONG* column), (tile, row, column), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "row", row, "/v"), ZT(long, "column", column, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_set_rowcol, ZE_rastileinfo_set_rowcol_API, "ZE_rastileinfo_set_rowcol", (ZE_RASTILEINFO* tile, LONG row, LONG column), (tile, row, column), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "row", &row, "V/"), ZT(long, "column", &column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_get_level, ZE_rastileinfo_get_level_API, "ZE_rastileinfo_get_level", (const ZE_RASTILEINFO* tile, LONG* level), (tile, level), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "level", level, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_set_level, ZE_rastileinfo_set_level_API, "ZE_rastileinfo_set_level", (ZE_RASTILEINFO* tile, LONG level), (tile, level), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "level", &level, "V/")))
// The tile's data and its length in bytes (null when the length is 0).
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_get_pixel_data, ZE_rastileinfo_get_pixel_data_API, "ZE_rastileinfo_get_pixel_data", (const ZE_RASTILEINFO* tile, void** pixels, LONG* length), (tile, pixels, length), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "length", length, "/a")))
// The tile keeps the caller's pointer, not a copy.
ZEL_TRACED_ENTRY(int, ZE_rastileinfo_set_pixel_data, ZE_rastileinfo_set_pixel_data_API, "ZE_rastileinfo_set_pixel_data", (ZE_RASTILEINFO* tile, void* pixels, LONG length), (tile, pixels, length), (ZT(rastertile, "tile", tile, "A/"), ZT(long, "length", &length, "A/"), ZT(void, "pixels", pixels, "A/")))

// clang-format on
