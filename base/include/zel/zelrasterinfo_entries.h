// The public calls on raster descriptions, one line each, in the form
// zelentry.h describes. The implementations are in clrasterinfo.cpp, the
// public entries in clrasterinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rasterinfo_create, ZE_rasterinfo_create_API, "ZE_rasterinfo_create", (ZE_RASTERINFO** raster), (raster), ())
ZEL_TRACED_ENTRY(void, ZE_rasterinfo_free, ZE_rasterinfo_free_API, "ZE_rasterinfo_free", (ZE_RASTERINFO* raster), (raster), (ZT(rasterinfo, "raster", raster, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_duplicate, ZE_rasterinfo_duplicate_API, "ZE_rasterinfo_duplicate", (const ZE_RASTERINFO* src_raster, ZE_RASTERINFO* tgt_raster), (src_raster, tgt_raster), (ZT(rasterinfo, "src_raster", src_raster, "A/"), ZT(rasterinfo, "tgt_raster", tgt_raster, "/a")))
// description: room for ZE_RASTER_DESCRIPTION_LEN units.
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_get_descriptionW, ZE_rasterinfo_get_descriptionW_API, "ZE_rasterinfo_get_description", (const ZE_RASTERINFO* raster, WCHAR* description), (raster, description), (ZT(rasterinfo, "raster", raster, "A/"), ZT(string, "description", description, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_set_descriptionW, ZE_rasterinfo_set_descriptionW_API, "ZE_rasterinfo_set_description", (ZE_RASTERINFO* raster, const WCHAR* description), (raster, description), (ZT(rasterinfo, "raster", raster, "A/"), ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_get_rascol_id, ZE_rasterinfo_get_rascol_id_API, "ZE_rasterinfo_get_rascol_id", (const ZE_RASTERINFO* raster, LONG* rascol_id), (raster, rascol_id), (ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "rascol_id", rascol_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_set_rascol_id, ZE_rasterinfo_set_rascol_id_API, "ZE_rasterinfo_set_rascol_id", (ZE_RASTERINFO* raster, LONG rascol_id), (raster, rascol_id), (ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "rascol_id", &rascol_id, "V/")))
// The raster id is the server's (raster creation and queries).
ZEL_TRACED_ENTRY(int, ZE_rasterinfo_get_raster_id, ZE_rasterinfo_get_raster_id_API, "ZE_rasterinfo_get_raster_id", (const ZE_RASTERINFO* raster, LONG* raster_id), (raster, raster_id), (ZT(rasterinfo, "raster", raster, "A/"), ZT(long, "raster_id", raster_id, "/v")))

// The narrow description (the process's code page).
ZEL_API_ENTRY(int, ZE_rasterinfo_get_description, (const ZE_RASTERINFO* raster, CHAR* description), (raster, description))
ZEL_API_ENTRY(int, ZE_rasterinfo_set_description, (ZE_RASTERINFO* raster, const CHAR* description), (raster, description))

// clang-format on
