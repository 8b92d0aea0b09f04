// The public calls on rasters of a connection, one line each, in the form
// zelentry.h describes. The implementations are in clraster.cpp, the
// public entries in clraster_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// The bands of a raster in one block (free it with
// ZE_rasterband_free_info_list); every band keeps the connection.
ZEL_TRACED_ENTRY(int, ZE_raster_get_bands, ZE_raster_get_bands_API, "ZE_raster_get_bands", (ZE_CONNECTION handle, ZE_RASTERINFO* raster, ZE_RASBANDINFO*** list, LONG* count), (handle, raster, list, count), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "count_addr", count, "/v")))
ZEL_TRACED_ENTRY(int, ZE_raster_get_info_by_id, ZE_raster_get_info_by_id_API, "ZE_raster_get_info_by_id", (ZE_CONNECTION handle, LONG rastercolumn_id, LONG raster_id, ZE_RASTERINFO* raster), (handle, rastercolumn_id, raster_id, raster), (ZT(connection, "handle", handle, "A/"), ZT(long, "rastercolumn_id", &rastercolumn_id, "V/"), ZT(long, "raster_id", &raster_id, "V/"), ZT(rasterinfo, "raster", raster, "/v")))

// Frees a band list with what its bands own (no trace of its own).
ZEL_API_ENTRY(void, ZE_rasterband_free_info_list, (LONG count, ZE_RASBANDINFO** list), (count, list))

// clang-format on
