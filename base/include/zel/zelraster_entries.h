// The public calls on rasters of a connection, one line each, in the form
// zelentry.h describes. The implementations are in clraster.cpp, the
// public entries in clraster_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// The bands of a raster in one block (free it with
// ZE_rasterband_free_info_list); every band keeps the connection.
ZEL_TRACED_ENTRY(int, ZE_raster_get_bands, ZE_raster_get_bands_API, "ZE_raster_get_bands", (ZE_CONNECTION handle, ZE_RASTERINFO* raster, ZE_RASBANDINFO*** list, LONG* count), (handle, raster, list, count), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "count_addr", count, "/v")))
ZEL_TRACED_ENTRY(int, ZE_raster_get_info_by_id, ZE_raster_get_info_by_id_API, "ZE_raster_get_info_by_id", (ZE_CONNECTION handle, LONG rastercolumn_id, LONG raster_id, ZE_RASTERINFO* raster), (handle, rastercolumn_id, raster_id, raster), (ZT(connection, "handle", handle, "A/"), ZT(long, "rastercolumn_id", &rastercolumn_id, "V/"), ZT(long, "raster_id", &raster_id, "V/"), ZT(rasterinfo, "raster", raster, "/v")))
// A new raster of the description's raster column; its id comes back.
ZEL_TRACED_ENTRY(int, ZE_raster_create, ZE_raster_create_API, "ZE_raster_create", (ZE_CONNECTION handle, ZE_RASTERINFO* raster, LONG* raster_id), (handle, raster, raster_id), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "raster_id", raster_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_raster_delete, ZE_raster_delete_API, "ZE_raster_delete", (ZE_CONNECTION handle, ZE_RASTERINFO* raster), (handle, raster), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/")))
// The band joins (leaves) the raster; both of one raster column.
ZEL_TRACED_ENTRY(int, ZE_raster_add_band, ZE_raster_add_band_API, "ZE_raster_add_band", (ZE_CONNECTION handle, ZE_RASTERINFO* raster, ZE_RASBANDINFO* rasterband), (handle, raster, rasterband), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/"), ZT(rasterband, "rasterband", rasterband, "A/")))
ZEL_TRACED_ENTRY(int, ZE_raster_drop_band, ZE_raster_drop_band_API, "ZE_raster_drop_band", (ZE_CONNECTION handle, ZE_RASTERINFO* raster, ZE_RASBANDINFO* rasterband), (handle, raster, rasterband), (ZT(connection, "handle", handle, "A/"), ZT(rasterinfo, "raster", raster, "A/"), ZT(rasterband, "rasterband", rasterband, "A/")))
// The raster of a fetched row and its tiles: the row's raster value into
// an output-mode raster attribute record; the tile query of that raster
// under a constraint (null: every band at level 0), then its tiles one by
// one, decoded, until -4; the stream's constraint setter accepts and
// ignores its constraint.
ZEL_TRACED_ENTRY(int, ZE_stream_get_raster, ZE_stream_get_raster_API, "ZE_stream_get_raster", (ZE_STREAM stream, SHORT column, ZE_RASTERATTR* raster_ptr), (stream, column, raster_ptr), (ZT(stream, "stream", stream, "A/"), ZT(short, "column", &column, "V/"), ZT(rasterattr, "raster_ptr", raster_ptr, "/a")))
ZEL_TRACED_ENTRY(int, ZE_stream_query_raster_tile, ZE_stream_query_raster_tile_API, "ZE_stream_query_raster_tile", (ZE_STREAM stream, ZE_RASCONSTRAINT* query_constraint), (stream, query_constraint), (ZT(stream, "stream", stream, "A/"), ZT(rasterconstraint, "query_constraint", query_constraint, "A/")))
ZEL_TRACED_ENTRY(int, ZE_stream_get_raster_tile, ZE_stream_get_raster_tile_API, "ZE_stream_get_raster_tile", (ZE_STREAM stream, ZE_RASTILEINFO* tile_ptr), (stream, tile_ptr), (ZT(stream, "stream", stream, "A/"), ZT(rastertile, "tile_ptr", tile_ptr, "/a")))
ZEL_TRACED_ENTRY(int, ZE_stream_set_raster_constraint, ZE_stream_set_raster_constraint_API, "ZE_stream_set_raster_constraint", (ZE_STREAM stream, ZE_RASCONSTRAINT* constraint), (stream, constraint), (ZT(stream, "stream", stream, "A/"), ZT(rasterconstraint, "constraint", constraint, "A/")))

// clang-format on
