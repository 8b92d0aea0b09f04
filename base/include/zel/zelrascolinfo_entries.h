// The public calls on raster column descriptions, one line each, in the
// form zelentry.h describes. The implementations are in clrascolinfo.cpp,
// the public entries in clrascolinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rascolinfo_create, ZE_rascolinfo_create_API, "ZE_rascolinfo_create", (ZE_RASCOLINFO** rastercolumn), (rastercolumn), ())
ZEL_TRACED_ENTRY(void, ZE_rascolinfo_free, ZE_rascolinfo_free_API, "ZE_rascolinfo_free", (ZE_RASCOLINFO* rastercolumn), (rastercolumn), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT_NO_RETURN))
// 2 SELECT, 4 UPDATE, 8 INSERT, 0x10 DELETE.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_access, ZE_rascolinfo_get_access_API, "ZE_rascolinfo_get_access", (const ZE_RASCOLINFO* rastercolumn, LONG* privileges), (rastercolumn, privileges), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(long, "privileges", privileges, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_creation_date, ZE_rascolinfo_get_creation_date_API, "ZE_rascolinfo_get_creation_date", (const ZE_RASCOLINFO* rastercolumn, struct tm* date), (rastercolumn, date), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(date, "date", date, "/a")))
// config_keyword: room for ZE_RASCOL_KEYWORD_LEN units.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_creation_keywordW, ZE_rascolinfo_get_creation_keywordW_API, "ZE_rascolinfo_get_creation_keyword", (const ZE_RASCOLINFO* rastercolumn, WCHAR* config_keyword), (rastercolumn, config_keyword), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(string, "config_keyword", config_keyword, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_creation_keywordW, ZE_rascolinfo_set_creation_keywordW_API, "ZE_rascolinfo_set_creation_keyword", (ZE_RASCOLINFO* rastercolumn, const WCHAR* config_keyword), (rastercolumn, config_keyword), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(string, "config_keyword", config_keyword, "V/")))
// description: room for ZE_RASTER_DESCRIPTION_LEN units.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_descriptionW, ZE_rascolinfo_get_descriptionW_API, "ZE_rascolinfo_get_description", (const ZE_RASCOLINFO* rastercolumn, WCHAR* description), (rastercolumn, description), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(string, "description", description, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_descriptionW, ZE_rascolinfo_set_descriptionW_API, "ZE_rascolinfo_set_description", (ZE_RASCOLINFO* rastercolumn, const WCHAR* description), (rastercolumn, description), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/a"), ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_id, ZE_rascolinfo_get_id_API, "ZE_rascolinfo_get_id", (const ZE_RASCOLINFO* rastercolumn, LONG* rastercolumn_id), (rastercolumn, rastercolumn_id), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(long, "rastercolumn_id", rastercolumn_id, "/v")))
// table: room for ZE_RASCOL_QUALIFIED_TABLE_LEN units (database, owner and
// table), raster_column for ZE_RASCOL_COLUMN_LEN.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_raster_columnW, ZE_rascolinfo_get_raster_columnW_API, "ZE_rascolinfo_get_raster_column", (const ZE_RASCOLINFO* rastercolumn, WCHAR* table, WCHAR* raster_column), (rastercolumn, table, raster_column), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(string, "table", table, "/v"), ZT(string, "raster_column", raster_column, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_raster_columnW, ZE_rascolinfo_set_raster_columnW_API, "ZE_rascolinfo_set_raster_column", (ZE_RASCOLINFO* rastercolumn, const WCHAR* table, const WCHAR* raster_column), (rastercolumn, table, raster_column), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(string, "table", table, "V/"), ZT(string, "raster_column", raster_column, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_minimum_id, ZE_rascolinfo_get_minimum_id_API, "ZE_rascolinfo_get_minimum_id", (const ZE_RASCOLINFO* rastercolumn, ULONG* minimum_id), (rastercolumn, minimum_id), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT_RETURN_FIRST, ZT(ulong, "minimum_id", minimum_id, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_minimum_id, ZE_rascolinfo_set_minimum_id_API, "ZE_rascolinfo_set_minimum_id", (ZE_RASCOLINFO* rastercolumn, ULONG minimum_id), (rastercolumn, minimum_id), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/a"), ZT(ulong, "minimum_id", &minimum_id, "/v")))
// Copies the column's reference into the caller's active one.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_coordref, ZE_rascolinfo_get_coordref_API, "ZE_rascolinfo_get_coordref", (const ZE_RASCOLINFO* rastercolumn, ZE_COORDREF coordref), (rastercolumn, coordref), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(coordref, "coordref", coordref, "/v")))
// A null reference removes the column's.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_coordref, ZE_rascolinfo_set_coordref_API, "ZE_rascolinfo_set_coordref", (ZE_RASCOLINFO* rastercolumn, ZE_COORDREF coordref), (rastercolumn, coordref), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(coordref, "coordref", coordref, "V/")))
ZEL_TRACED_ENTRY(BOOL, ZE_rascolinfo_has_vlbtype, ZE_rascolinfo_has_vlbtype_API, "ZE_rascolinfo_has_vlbtype", (const ZE_RASCOLINFO* rastercolumn), (rastercolumn), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_vlbtype, ZE_rascolinfo_get_vlbtype_API, "ZE_rascolinfo_get_vlbtype", (const ZE_RASCOLINFO* rastercolumn, CHAR* vlbtype), (rastercolumn, vlbtype), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT_OPAQUE("STRING", "vlbtype", vlbtype, "/a")))
// 0 or 1.
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_vlbtype, ZE_rascolinfo_set_vlbtype_API, "ZE_rascolinfo_set_vlbtype", (ZE_RASCOLINFO* rastercolumn, CHAR vlbtype), (rastercolumn, vlbtype), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT_OPAQUE("STRING", "vlbtype", &vlbtype, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_get_storage_type, ZE_rascolinfo_get_storage_type_API, "ZE_rascolinfo_get_storage_type", (ZE_RASCOLINFO* rastercolumn, LONG* type), (rastercolumn, type), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(long, "type", type, "/v")))
ZEL_TRACED_ENTRY(int, ZE_rascolinfo_set_storage_type, ZE_rascolinfo_set_storage_type_API, "ZE_rascolinfo_set_storage_type", (ZE_RASCOLINFO* rastercolumn, LONG type), (rastercolumn, type), (ZT(rastercolumn, "rastercolumn", rastercolumn, "A/"), ZT(long, "type", &type, "V/")))

// The narrow texts (the process's code page).
ZEL_API_ENTRY(int, ZE_rascolinfo_get_description, (const ZE_RASCOLINFO* rastercolumn, CHAR* description), (rastercolumn, description))
ZEL_API_ENTRY(int, ZE_rascolinfo_set_description, (ZE_RASCOLINFO* rastercolumn, const CHAR* description), (rastercolumn, description))
ZEL_API_ENTRY(int, ZE_rascolinfo_get_creation_keyword, (const ZE_RASCOLINFO* rastercolumn, CHAR* config_keyword), (rastercolumn, config_keyword))
ZEL_API_ENTRY(int, ZE_rascolinfo_set_creation_keyword, (ZE_RASCOLINFO* rastercolumn, const CHAR* config_keyword), (rastercolumn, config_keyword))
ZEL_API_ENTRY(int, ZE_rascolinfo_get_raster_column, (const ZE_RASCOLINFO* rastercolumn, CHAR* table, CHAR* raster_column), (rastercolumn, table, raster_column))
ZEL_API_ENTRY(int, ZE_rascolinfo_set_raster_column, (ZE_RASCOLINFO* rastercolumn, const CHAR* table, const CHAR* raster_column), (rastercolumn, table, raster_column))

// clang-format on
