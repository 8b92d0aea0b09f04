// The public calls on raster bands of a connection, one line each, in the
// form zelentry.h describes. The implementations are in clrasterband.cpp,
// the public entries in clrasterband_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Sends the band and the band objects its update mask says were changed.
ZEL_TRACED_ENTRY(int, ZE_rasterband_alter, ZE_rasterband_alter_API, "ZE_rasterband_alter", (ZE_CONNECTION handle, ZE_RASBANDINFO* rasterband), (handle, rasterband), (ZT(connection, "handle", handle, "A/"), ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rasterband_create, ZE_rasterband_create_API, "ZE_rasterband_create", (ZE_CONNECTION handle, ZE_RASBANDINFO* rasterband, LONG* band_id), (handle, rasterband, band_id), (ZT(connection, "handle", handle, "A/"), ZT(rasterband, "rasterband", rasterband, "A/"), ZT(long, "band_id", band_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterband_delete, ZE_rasterband_delete_API, "ZE_rasterband_delete", (ZE_CONNECTION handle, ZE_RASBANDINFO* rasterband), (handle, rasterband), (ZT(connection, "handle", handle, "A/"), ZT(rasterband, "rasterband", rasterband, "A/")))
// Fills the caller's band, which keeps the connection.
ZEL_TRACED_ENTRY(int, ZE_rasterband_get_info_by_id, ZE_rasterband_get_info_by_id_API, "ZE_rasterband_get_info_by_id", (ZE_CONNECTION handle, LONG rastercolumn_id, LONG rasterband_id, ZE_RASBANDINFO* rasterband), (handle, rastercolumn_id, rasterband_id, rasterband), (ZT(connection, "handle", handle, "A/"), ZT(long, "rastercolumn_id", &rastercolumn_id, "V/"), ZT(long, "rasterband_id", &rasterband_id, "V/"), ZT(rasterband, "rasterband", rasterband, "A/a")))
// Every band of the raster column in one block (free it with
// ZE_rasterband_free_info_list).
ZEL_TRACED_ENTRY(int, ZE_rasterband_get_info_list, ZE_rasterband_get_info_list_API, "ZE_rasterband_get_info_list", (ZE_CONNECTION handle, LONG rastercolumn_id, ZE_RASBANDINFO*** list, LONG* count), (handle, rastercolumn_id, list, count), (ZT(connection, "handle", handle, "A/"), ZT(long, "rastercolumn_id", &rastercolumn_id, "V/"), ZT(long, "count_addr", count, "/v")))
// Frees a band list with what its bands own (no trace of its own).
ZEL_API_ENTRY(void, ZE_rasterband_free_info_list, (LONG count, ZE_RASBANDINFO** list), (count, list))

// clang-format on
