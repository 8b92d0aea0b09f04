// The public calls on raster band descriptions, one line each, in the form
// zelentry.h describes. The implementations are in clrasbndinfo.cpp, the
// public entries in clrasbndinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_create, ZE_rasbandinfo_create_API, "ZE_rasbandinfo_create", (ZE_RASBANDINFO** rasterband), (rasterband), ())
// Frees the description with its statistics, colour map, transformation
// list and metadata.
ZEL_TRACED_ENTRY(void, ZE_rasbandinfo_free, ZE_rasbandinfo_free_API, "ZE_rasbandinfo_free", (ZE_RASBANDINFO* rasterband), (rasterband), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT_NO_RETURN))
// Copies the description without its band objects: a copy of a band from
// the server fetches them again.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_duplicate, ZE_rasbandinfo_duplicate_API, "ZE_rasbandinfo_duplicate", (const ZE_RASBANDINFO* src_rasterband, ZE_RASBANDINFO* tgt_rasterband), (src_rasterband, tgt_rasterband), (ZT(rasterband, "src_rasterband", src_rasterband, "A/"), ZT(rasterband, "tgt_rasterband", tgt_rasterband, "/a")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_id, ZE_rasbandinfo_get_id_API, "ZE_rasbandinfo_get_id", (const ZE_RASBANDINFO* rasterband, LONG* rasterband_id), (rasterband, rasterband_id), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "rasterband_id", rasterband_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_pixel_type, ZE_rasbandinfo_get_pixel_type_API, "ZE_rasbandinfo_get_pixel_type", (const ZE_RASBANDINFO* rasterband, LONG* pixel_type), (rasterband, pixel_type), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "pixel_type", pixel_type, "/v")))
// One of the ZE_PIXEL_ types.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_pixel_type, ZE_rasbandinfo_set_pixel_type_API, "ZE_rasbandinfo_set_pixel_type", (ZE_RASBANDINFO* rasterband, LONG pixel_type), (rasterband, pixel_type), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(long, "pixel_type", &pixel_type, "V/")))
// A ZE_RASTER_COMPRESSION_ type.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_compression_type, ZE_rasbandinfo_get_compression_type_API, "ZE_rasbandinfo_get_compression_type", (const ZE_RASBANDINFO* rasterband, LONG* compression_type), (rasterband, compression_type), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_compression_type, ZE_rasbandinfo_set_compression_type_API, "ZE_rasbandinfo_set_compression_type", (ZE_RASBANDINFO* rasterband, LONG compression_type), (rasterband, compression_type), (ZT(rasterband, "rasterband", rasterband, "A/a")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_tile_size, ZE_rasbandinfo_get_tile_size_API, "ZE_rasbandinfo_get_tile_size", (const ZE_RASBANDINFO* rasterband, LONG* block_width, LONG* block_height), (rasterband, block_width, block_height), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "block_width", block_width, "/v"), ZT(long, "block_height", block_height, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_tile_size, ZE_rasbandinfo_set_tile_size_API, "ZE_rasbandinfo_set_tile_size", (ZE_RASBANDINFO* rasterband, LONG block_width, LONG block_height), (rasterband, block_width, block_height), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(long, "block_width", &block_width, "V/"), ZT(long, "block_height", &block_height, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_band_size, ZE_rasbandinfo_get_band_size_API, "ZE_rasbandinfo_get_band_size", (const ZE_RASBANDINFO* rasterband, LONG* band_width, LONG* band_height), (rasterband, band_width, band_height), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "band_width", band_width, "/v"), ZT(long, "band_height", band_height, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_band_size, ZE_rasbandinfo_set_band_size_API, "ZE_rasbandinfo_set_band_size", (ZE_RASBANDINFO* rasterband, LONG band_width, LONG band_height), (rasterband, band_width, band_height), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(long, "band_width", &band_width, "V/"), ZT(long, "band_height", &band_height, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_extent, ZE_rasbandinfo_get_extent_API, "ZE_rasbandinfo_get_extent", (const ZE_RASBANDINFO* rasterband, ZE_ENVELOPE* envelope), (rasterband, envelope), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(envelope, "envelope", envelope, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_extent, ZE_rasbandinfo_set_extent_API, "ZE_rasbandinfo_set_extent", (ZE_RASBANDINFO* rasterband, const ZE_ENVELOPE* envelope), (rasterband, envelope), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(envelope, "envelope", envelope, "V/")))
// The corner of the tile that holds the band's first pixel, on the tile
// grid anchored at the block origin; -278 for an empty extent.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_tile_origin, ZE_rasbandinfo_get_tile_origin_API, "ZE_rasbandinfo_get_tile_origin", (const ZE_RASBANDINFO* rasterband, LFLOAT* x, LFLOAT* y), (rasterband, x, y), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(lfloat, "x", x, "/v"), ZT(lfloat, "y", y, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_rascol_id, ZE_rasbandinfo_get_rascol_id_API, "ZE_rasbandinfo_get_rascol_id", (const ZE_RASBANDINFO* rasterband, LONG* rascol_id), (rasterband, rascol_id), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "rascol_id", rascol_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_rascol_id, ZE_rasbandinfo_set_rascol_id_API, "ZE_rasbandinfo_set_rascol_id", (ZE_RASBANDINFO* rasterband, LONG rascol_id), (rasterband, rascol_id), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "rascol_id", &rascol_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_band_number, ZE_rasbandinfo_get_band_number_API, "ZE_rasbandinfo_get_band_number", (const ZE_RASBANDINFO* rasterband, LONG* sequence_nbr), (rasterband, sequence_nbr), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "sequence_nbr", sequence_nbr, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_band_number, ZE_rasbandinfo_set_band_number_API, "ZE_rasbandinfo_set_band_number", (ZE_RASBANDINFO* rasterband, LONG sequence_nbr), (rasterband, sequence_nbr), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "sequence_nbr", &sequence_nbr, "V/")))
// -242 (the id written) while the band belongs to no raster.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_raster_id, ZE_rasbandinfo_get_raster_id_API, "ZE_rasbandinfo_get_raster_id", (const ZE_RASBANDINFO* rasterband, LONG* raster_id), (rasterband, raster_id), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "raster_id", raster_id, "/v")))
// which_time 1 the creation, 2 the last modification; all zero when unset.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_time, ZE_rasbandinfo_get_time_API, "ZE_rasbandinfo_get_time", (const ZE_RASBANDINFO* rasterband, LONG which_time, struct tm* time), (rasterband, which_time, time), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "which_time", &which_time, "V/"), ZT(date, "time", time, "/a")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_max_level, ZE_rasbandinfo_get_max_level_API, "ZE_rasbandinfo_get_max_level", (const ZE_RASBANDINFO* rasterband, LONG* max_level, BOOL* skip_level1), (rasterband, max_level, skip_level1), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "max_level", max_level, "/v"), ZT(bool, "skip_level1", skip_level1, "/v")))
// max_level 0 to 65535.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_max_level, ZE_rasbandinfo_set_max_level_API, "ZE_rasbandinfo_set_max_level", (ZE_RASBANDINFO* rasterband, LONG max_level, BOOL skip_level1), (rasterband, max_level, skip_level1), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(long, "max_level", &max_level, "V/")))
// band_name: room for ZE_RASBAND_NAME_LEN units.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_band_nameW, ZE_rasbandinfo_get_band_nameW_API, "ZE_rasbandinfo_get_band_name", (const ZE_RASBANDINFO* rasterband, WCHAR* band_name), (rasterband, band_name), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(string, "band_name", band_name, "/v")))
// 1 to 63 units.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_band_nameW, ZE_rasbandinfo_set_band_nameW_API, "ZE_rasbandinfo_set_band_name", (ZE_RASBANDINFO* rasterband, const WCHAR* band_name), (rasterband, band_name), (ZT(rasterband, "rasterband", rasterband, "A/a"), ZT(string, "band_name", band_name, "V/")))
// Statistics of a band from the server (fetched on first use): -296 for a
// band of the caller's own, -284 while it has none.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_stats_min, ZE_rasbandinfo_get_stats_min_API, "ZE_rasbandinfo_get_stats_min", (ZE_RASBANDINFO* rasterband, LFLOAT* min), (rasterband, min), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(lfloat, "min", min, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_stats_max, ZE_rasbandinfo_get_stats_max_API, "ZE_rasbandinfo_get_stats_max", (ZE_RASBANDINFO* rasterband, LFLOAT* max), (rasterband, max), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(lfloat, "max", max, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_stats_mean, ZE_rasbandinfo_get_stats_mean_API, "ZE_rasbandinfo_get_stats_mean", (ZE_RASBANDINFO* rasterband, LFLOAT* mean), (rasterband, mean), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(lfloat, "mean", mean, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_stats_stddev, ZE_rasbandinfo_get_stats_stddev_API, "ZE_rasbandinfo_get_stats_stddev", (ZE_RASBANDINFO* rasterband, LFLOAT* stddev), (rasterband, stddev), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(lfloat, "stddev", stddev, "/v")))
// One block holds the histogram and after it the bin table (bin function 5):
// free it with ZE_rasbandinfo_free_stats_histogram.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_stats_histogram, ZE_rasbandinfo_get_stats_histogram_API, "ZE_rasbandinfo_get_stats_histogram", (ZE_RASBANDINFO* rasterband, LONG* bin_function, LONG* num_bins, LFLOAT** bin_table, LFLOAT** histogram), (rasterband, bin_function, num_bins, bin_table, histogram), (ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "num_bins", num_bins, "/v")))
ZEL_TRACED_ENTRY(void, ZE_rasbandinfo_free_stats_histogram, ZE_rasbandinfo_free_stats_histogram_API, "ZE_rasbandinfo_free_stats_histogram", (LFLOAT* bin_table, LFLOAT* histogram), (bin_table, histogram), (ZT(lfloat, "bin_table", bin_table, "V/"), ZT(lfloat, "histogram", histogram, "V/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(BOOL, ZE_rasbandinfo_has_stats, ZE_rasbandinfo_has_stats_API, "ZE_rasbandinfo_has_stats", (const ZE_RASBANDINFO* rasterband), (rasterband), (ZT(rasterband, "rasterband", rasterband, "A/")))
// 0 removes the statistics; 5 takes num_bins - 1 inner bin boundaries.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_bin_function, ZE_rasbandinfo_set_bin_function_API, "ZE_rasbandinfo_set_bin_function", (ZE_RASBANDINFO* rasterband, LONG bin_function, LONG num_bins, const LFLOAT* bin_table), (rasterband, bin_function, num_bins, bin_table), (ZT(rasterband, "rasterband", rasterband, "A/")))
// Type 0 removes the colour map.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_colormap, ZE_rasbandinfo_set_colormap_API, "ZE_rasbandinfo_set_colormap", (ZE_RASBANDINFO* rasterband, LONG colormap_type, LONG data_type, LONG num_entries, const void* entries), (rasterband, colormap_type, data_type, num_entries, entries), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_rasbandinfo_has_colormap, ZE_rasbandinfo_has_colormap_API, "ZE_rasbandinfo_has_colormap", (const ZE_RASBANDINFO* rasterband), (rasterband), (ZT(rasterband, "rasterband", rasterband, "A/")))
// A new copy of the entries: free it with ZE_rasbandinfo_free_colormap.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_colormap, ZE_rasbandinfo_get_colormap_API, "ZE_rasbandinfo_get_colormap", (ZE_RASBANDINFO* rasterband, LONG* colormap_type, LONG* data_type, LONG* num_entries, void** entries), (rasterband, colormap_type, data_type, num_entries, entries), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(void, ZE_rasbandinfo_free_colormap, ZE_rasbandinfo_free_colormap_API, "ZE_rasbandinfo_free_colormap", (void* data), (data), (ZT(void, "data", data, "V/"), ZT_NO_RETURN))
// A copy of 2 * count slots: free it with ZE_rasbandinfo_free_transform_list.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_transform_list, ZE_rasbandinfo_get_transform_list_API, "ZE_rasbandinfo_get_transform_list", (ZE_RASBANDINFO* rasterband, ZE_TRANSFORMINFO** transform_list, LONG* count), (rasterband, transform_list, count), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(void, ZE_rasbandinfo_free_transform_list, ZE_rasbandinfo_free_transform_list_API, "ZE_rasbandinfo_free_transform_list", (ZE_TRANSFORMINFO* transform_list, LONG count), (transform_list, count), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("ZE_TRANSFORMINFO *", "transform_list", transform_list, "A/"), ZT_NO_RETURN))
// 2 * count slots, a slot may be null; a null list with count 0 removes it.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_transform_list, ZE_rasbandinfo_set_transform_list_API, "ZE_rasbandinfo_set_transform_list", (ZE_RASBANDINFO* rasterband, const ZE_TRANSFORMINFO* transform_list, LONG count), (rasterband, transform_list, count), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_rasbandinfo_has_transform_list, ZE_rasbandinfo_has_transform_list_API, "ZE_rasbandinfo_has_transform_list", (const ZE_RASBANDINFO* rasterband), (rasterband), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(BOOL, ZE_rasbandinfo_has_vlb_metadata, ZE_rasbandinfo_has_vlb_metadata_API, "ZE_rasbandinfo_has_vlb_metadata", (const ZE_RASBANDINFO* rasterband), (rasterband), (ZT(rasterband, "rasterband", rasterband, "A/")))
// A new copy of the data: free it with ZE_rasbandinfo_free_vlb_metadata.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_get_vlb_metadata, ZE_rasbandinfo_get_vlb_metadata_API, "ZE_rasbandinfo_get_vlb_metadata", (ZE_RASBANDINFO* rasterband, void** data, LONG* length), (rasterband, data, length), (ZT(rasterband, "rasterband", rasterband, "A/")))
// Null data with length 0 removes it.
ZEL_TRACED_ENTRY(int, ZE_rasbandinfo_set_vlb_metadata, ZE_rasbandinfo_set_vlb_metadata_API, "ZE_rasbandinfo_set_vlb_metadata", (ZE_RASBANDINFO* rasterband, const void* data, LONG length), (rasterband, data, length), (ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(void, ZE_rasbandinfo_free_vlb_metadata, ZE_rasbandinfo_free_vlb_metadata_API, "ZE_rasbandinfo_free_vlb_metadata", (void* data), (data), (ZT(void, "data", data, "V/"), ZT_NO_RETURN))

// The narrow names (the process's code page).
ZEL_API_ENTRY(int, ZE_rasbandinfo_get_band_name, (const ZE_RASBANDINFO* rasterband, CHAR* band_name), (rasterband, band_name))
ZEL_API_ENTRY(int, ZE_rasbandinfo_set_band_name, (ZE_RASBANDINFO* rasterband, const CHAR* band_name), (rasterband, band_name))

// clang-format on
