// The public calls on raster attribute records, one line each, in the form
// zelentry.h describes. The implementations are in clrasterattr.cpp, the
// public entries in clrasterattr_trace.cpp. Set calls need an input-mode
// record, get calls an output-mode record filled by a fetch (else -296).
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rasterattr_create, ZE_rasterattr_create_API, "ZE_rasterattr_create", (ZE_RASTERATTR** handle, BOOL input_mode), (handle, input_mode), (ZT(bool, "input_mode", &input_mode, "V/")))
ZEL_TRACED_ENTRY(void, ZE_rasterattr_free, ZE_rasterattr_free_API, "ZE_rasterattr_free", (ZE_RASTERATTR* handle), (handle), (ZT(rasterattr, "handle", handle, "A/"), ZT_NO_RETURN))
// No copy is made: -1 for two valid records.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_duplicate, ZE_rasterattr_duplicate_API, "ZE_rasterattr_duplicate", (const ZE_RASTERATTR* source, ZE_RASTERATTR* target), (source, target), (ZT(rasterattr, "source", source, "A/"), ZT(rasterattr, "target", target, "/a")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_image_size, ZE_rasterattr_set_image_size_API, "ZE_rasterattr_set_image_size", (ZE_RASTERATTR* handle, LONG band_width, LONG band_height, LONG num_bands), (handle, band_width, band_height, num_bands), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "band_width", &band_width, "V/"), ZT(long, "band_height", &band_height, "V/"), ZT(long, "num_bands", &num_bands, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_tile_size, ZE_rasterattr_set_tile_size_API, "ZE_rasterattr_set_tile_size", (ZE_RASTERATTR* handle, LONG tile_width, LONG tile_height), (handle, tile_width, tile_height), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "tile_width", &tile_width, "V/"), ZT(long, "tile_height", &tile_height, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_pixel_type, ZE_rasterattr_set_pixel_type_API, "ZE_rasterattr_set_pixel_type", (ZE_RASTERATTR* handle, LONG pixel_type), (handle, pixel_type), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "pixel_type", &pixel_type, "V/")))
// Clears a compression property set before: set the property after it.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_compression_type, ZE_rasterattr_set_compression_type_API, "ZE_rasterattr_set_compression_type", (ZE_RASTERATTR* handle, LONG compression_type), (handle, compression_type), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_compression_type, ZE_rasterattr_get_compression_type_API, "ZE_rasterattr_get_compression_type", (ZE_RASTERATTR* handle, LONG* compression_type), (handle, compression_type), (ZT(rasterattr, "handle", handle, "A/")))
// "quality" (a LONG in the slot, 0 to 255) or "bitrate" (an LFLOAT, 0 to
// 16); any other name is accepted and ignored.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_compression_propertyW, ZE_rasterattr_set_compression_propertyW_API, "ZE_rasterattr_set_compression_property", (ZE_RASTERATTR* handle, const WCHAR* name, const LFLOAT* value), (handle, name, value), (ZT(rasterattr, "handle", handle, "A/")))
// Asks the server (release 90000 or later, JPEG or JPEG 2000 bands).
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_compression_propertyW, ZE_rasterattr_get_compression_propertyW_API, "ZE_rasterattr_get_compression_property", (ZE_RASTERATTR* handle, const WCHAR* name, LFLOAT* value), (handle, name, value), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_callback, ZE_rasterattr_set_callback_API, "ZE_rasterattr_set_callback", (ZE_RASTERATTR* handle, ZE_RASTER_CALLBACK callback, void* callback_data), (handle, callback, callback_data), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_extent, ZE_rasterattr_set_extent_API, "ZE_rasterattr_set_extent", (ZE_RASTERATTR* handle, const ZE_ENVELOPE* envelope), (handle, envelope), (ZT(rasterattr, "handle", handle, "A/"), ZT(envelope, "envelope", envelope, "A/")))
// ZE_RASTER_MOSAIC_ modes.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_mosaic_mode, ZE_rasterattr_set_mosaic_mode_API, "ZE_rasterattr_set_mosaic_mode", (ZE_RASTERATTR* handle, LONG mode), (handle, mode), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "mode", &mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_mask_mode, ZE_rasterattr_set_mask_mode_API, "ZE_rasterattr_set_mask_mode", (ZE_RASTERATTR* handle, BOOL mode), (handle, mode), (ZT(rasterattr, "handle", handle, "A/"), ZT(bool, "mode", &mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_pyramid_info, ZE_rasterattr_set_pyramid_info_API, "ZE_rasterattr_set_pyramid_info", (ZE_RASTERATTR* handle, LONG max_level, BOOL skip_level1, LONG interpolation), (handle, max_level, skip_level1, interpolation), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "max_level", &max_level, "V/"), ZT(bool, "skip_level1", &skip_level1, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_interleave, ZE_rasterattr_get_interleave_API, "ZE_rasterattr_get_interleave", (ZE_RASTERATTR* handle, LONG* interleave), (handle, interleave), (ZT(rasterattr, "handle", handle, "A/")))
// caller_data nonzero: the interleave of the caller's pixels; 0: the
// interleave the raster is stored in.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_interleave, ZE_rasterattr_set_interleave_API, "ZE_rasterattr_set_interleave", (ZE_RASTERATTR* handle, BOOL caller_data, LONG interleave), (handle, caller_data, interleave), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_colormap, ZE_rasterattr_set_colormap_API, "ZE_rasterattr_set_colormap", (ZE_RASTERATTR* handle, LONG colormap_type, LONG data_type, LONG num_entries, const void* entries), (handle, colormap_type, data_type, num_entries, entries), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "num_entries", &num_entries, "V/")))
// The record's own raster description (not a copy).
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_raster_info, ZE_rasterattr_get_raster_info_API, "ZE_rasterattr_get_raster_info", (ZE_RASTERATTR* handle, ZE_RASTERINFO** raster), (handle, raster), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_image_size, ZE_rasterattr_get_image_size_API, "ZE_rasterattr_get_image_size", (ZE_RASTERATTR* handle, LONG* band_width, LONG* band_height, LONG* num_bands), (handle, band_width, band_height, num_bands), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_tile_size, ZE_rasterattr_get_tile_size_API, "ZE_rasterattr_get_tile_size", (ZE_RASTERATTR* handle, LONG* tile_width, LONG* tile_height), (handle, tile_width, tile_height), (ZT(rasterattr, "handle", handle, "A/")))
// -278 (and the empty extent) for a raster without extent.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_extent, ZE_rasterattr_get_extent_API, "ZE_rasterattr_get_extent", (ZE_RASTERATTR* handle, ZE_ENVELOPE* envelope), (handle, envelope), (ZT(rasterattr, "handle", handle, "A/"), ZT(envelope, "envelope", envelope, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_tile_origin, ZE_rasterattr_get_tile_origin_API, "ZE_rasterattr_get_tile_origin", (ZE_RASTERATTR* handle, LFLOAT* X, LFLOAT* Y), (handle, X, Y), (ZT(rasterattr, "handle", handle, "A/"), ZT(lfloat, "X", X, "/v"), ZT(lfloat, "Y", Y, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_image_origin, ZE_rasterattr_set_image_origin_API, "ZE_rasterattr_set_image_origin", (ZE_RASTERATTR* handle, LFLOAT X, LFLOAT Y), (handle, X, Y), (ZT(rasterattr, "handle", handle, "A/"), ZT(lfloat, "X", &X, "V/"), ZT(lfloat, "Y", &Y, "V/")))
// Size and offsets (within the first tile) of a pyramid level.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_image_size_by_level, ZE_rasterattr_get_image_size_by_level_API, "ZE_rasterattr_get_image_size_by_level", (ZE_RASTERATTR* handle, LONG* width, LONG* height, LONG* x_offset, LONG* y_offset, LONG* num_bands, LONG level), (handle, width, height, x_offset, y_offset, num_bands, level), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_extent_by_level, ZE_rasterattr_get_extent_by_level_API, "ZE_rasterattr_get_extent_by_level", (ZE_RASTERATTR* handle, ZE_ENVELOPE* extent, LFLOAT* x_offset, LFLOAT* y_offset, LONG level), (handle, extent, x_offset, y_offset, level), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_pixel_type, ZE_rasterattr_get_pixel_type_API, "ZE_rasterattr_get_pixel_type", (ZE_RASTERATTR* handle, LONG* pixel_type), (handle, pixel_type), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "pixel_type", pixel_type, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_max_level, ZE_rasterattr_get_max_level_API, "ZE_rasterattr_get_max_level", (ZE_RASTERATTR* handle, LONG* max_level, BOOL* skip_level1), (handle, max_level, skip_level1), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "max_level", max_level, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_pyramid_info, ZE_rasterattr_get_pyramid_info_API, "ZE_rasterattr_get_pyramid_info", (ZE_RASTERATTR* handle, LONG* max_level, BOOL* skip_level1, LONG* interpolation), (handle, max_level, skip_level1, interpolation), (ZT(rasterattr, "handle", handle, "A/")))
// "maxLevel", "interpolation" or "autoLevel".
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_pyramid_propertyW, ZE_rasterattr_get_pyramid_propertyW_API, "ZE_rasterattr_get_pyramid_property", (ZE_RASTERATTR* handle, const WCHAR* name, LONG* value), (handle, name, value), (ZT(rasterattr, "handle", handle, "A/")))
// "maxLevel", "interpolation", "autoLevel" or "skipLevel1".
ZEL_TRACED_ENTRY(int, ZE_rasterattr_set_pyramid_propertyW, ZE_rasterattr_set_pyramid_propertyW_API, "ZE_rasterattr_set_pyramid_property", (ZE_RASTERATTR* handle, const WCHAR* name, const LONG* value), (handle, name, value), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_rascol_id, ZE_rasterattr_get_rascol_id_API, "ZE_rasterattr_get_rascol_id", (ZE_RASTERATTR* handle, LONG* rascol_id), (handle, rascol_id), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "rascol_id", rascol_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_raster_id, ZE_rasterattr_get_raster_id_API, "ZE_rasterattr_get_raster_id", (ZE_RASTERATTR* handle, LONG* raster_id), (handle, raster_id), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "raster_id", raster_id, "/v")))
// The record's own band description at band_number (1 to the count).
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_rasterband_info, ZE_rasterattr_get_rasterband_info_API, "ZE_rasterattr_get_rasterband_info", (ZE_RASTERATTR* handle, ZE_RASBANDINFO** rasterband, LONG band_number), (handle, rasterband, band_number), (ZT(rasterattr, "handle", handle, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_num_bands, ZE_rasterattr_get_num_bands_API, "ZE_rasterattr_get_num_bands", (ZE_RASTERATTR* handle, LONG* num_bands), (handle, num_bands), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "num_bands", num_bands, "/v")))
// The record's own band list.
ZEL_TRACED_ENTRY(int, ZE_rasterattr_get_rasterband_info_list, ZE_rasterattr_get_rasterband_info_list_API, "ZE_rasterattr_get_rasterband_info_list", (ZE_RASTERATTR* handle, ZE_RASBANDINFO*** list, LONG* count), (handle, list, count), (ZT(rasterattr, "handle", handle, "A/"), ZT(long, "count", count, "/v")))

// The narrow property names (the process's code page; the compression
// property getter through the record's connection).
ZEL_API_ENTRY(int, ZE_rasterattr_set_compression_property, (ZE_RASTERATTR* handle, const CHAR* name, const LFLOAT* value), (handle, name, value))
ZEL_API_ENTRY(int, ZE_rasterattr_get_compression_property, (ZE_RASTERATTR* handle, const CHAR* name, LFLOAT* value), (handle, name, value))
ZEL_API_ENTRY(int, ZE_rasterattr_set_pyramid_property, (ZE_RASTERATTR* handle, const CHAR* name, const LONG* value), (handle, name, value))
ZEL_API_ENTRY(int, ZE_rasterattr_get_pyramid_property, (ZE_RASTERATTR* handle, const CHAR* name, LONG* value), (handle, name, value))

// clang-format on
