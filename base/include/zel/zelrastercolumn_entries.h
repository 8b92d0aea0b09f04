// The public calls on raster columns of a connection, one line each, in
// the form zelentry.h describes. The implementations are in
// clrastercolumn.cpp, the public entries in clrastercolumn_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_rastercolumn_alter, ZE_rastercolumn_alter_API, "ZE_rastercolumn_alter", (ZE_CONNECTION handle, ZE_RASCOLINFO* rastercolumn), (handle, rastercolumn), (ZT(connection, "handle", handle, "A/"), ZT(rastercolumn, "rastercolumn", rastercolumn, "A/")))
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_create, ZE_rastercolumn_create_API, "ZE_rastercolumn_create", (ZE_CONNECTION handle, ZE_RASCOLINFO* rastercolumn), (handle, rastercolumn), (ZT(connection, "handle", handle, "A/"), ZT(rastercolumn, "rastercolumn", rastercolumn, "A/")))
// Removes the raster column.
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_deleteW, ZE_rastercolumn_deleteW_API, "ZE_rastercolumn_delete", (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* raster_column), (handle, table_name, raster_column), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/"), ZT(string, "raster_column", raster_column, "V/")))
// Empties the raster column and keeps it.
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_truncateW, ZE_rastercolumn_truncateW_API, "ZE_rastercolumn_truncate", (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* raster_column), (handle, table_name, raster_column), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/"), ZT(string, "raster_column", raster_column, "V/")))
ZEL_TRACED_ENTRY(void, ZE_rastercolumn_free_info_list, ZE_rastercolumn_free_info_list_API, "ZE_rastercolumn_free_info_list", (LONG count, ZE_RASCOLINFO** list), (count, list), (ZT(long, "count", &count, "V/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_get_info_by_nameW, ZE_rastercolumn_get_info_by_nameW_API, "ZE_rastercolumn_get_info_by_name", (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* raster_column, ZE_RASCOLINFO* rastercolumn), (handle, table_name, raster_column, rastercolumn), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/"), ZT(string, "raster_column", raster_column, "V/"), ZT(rastercolumn, "rastercolumn", rastercolumn, "/a")))
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_get_info_by_id, ZE_rastercolumn_get_info_by_id_API, "ZE_rastercolumn_get_info_by_id", (ZE_CONNECTION handle, LONG rastercolumn_id, ZE_RASCOLINFO* rastercolumn), (handle, rastercolumn_id, rastercolumn), (ZT(connection, "handle", handle, "A/"), ZT(long, "rastercolumn_id", &rastercolumn_id, "V/"), ZT(rastercolumn, "rastercolumn", rastercolumn, "/a")))
// Every raster column in one block (free it with
// ZE_rastercolumn_free_info_list).
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_get_info_list, ZE_rastercolumn_get_info_list_API, "ZE_rastercolumn_get_info_list", (ZE_CONNECTION handle, ZE_RASCOLINFO*** list, LONG* count), (handle, list, count), (ZT(connection, "handle", handle, "A/"), ZT(long, "count_addr", count, "/v")))
// privilege: 2 SELECT, 4 UPDATE, 8 INSERT, 0x10 DELETE.
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_grant_accessW, ZE_rastercolumn_grant_accessW_API, "ZE_rastercolumn_grant_access", (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* raster_column, LONG privilege, BOOL grant, const WCHAR* user), (handle, table_name, raster_column, privilege, grant, user), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/"), ZT(string, "raster_column", raster_column, "V/"), ZT(long, "privilege", &privilege, "V/"), ZT(bool, "grant", &grant, "V/"), ZT(string, "user", user, "V/")))
ZEL_TRACED_ENTRY(int, ZE_rastercolumn_revoke_accessW, ZE_rastercolumn_revoke_accessW_API, "ZE_rastercolumn_revoke_access", (ZE_CONNECTION handle, const WCHAR* table_name, const WCHAR* raster_column, LONG privilege, const WCHAR* user), (handle, table_name, raster_column, privilege, user), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/"), ZT(string, "raster_column", raster_column, "V/"), ZT(long, "privilege", &privilege, "V/"), ZT(string, "user", user, "V/")))

// The narrow names (the connection's code page).
ZEL_API_ENTRY(int, ZE_rastercolumn_delete, (ZE_CONNECTION handle, const CHAR* table_name, const CHAR* raster_column), (handle, table_name, raster_column))
ZEL_API_ENTRY(int, ZE_rastercolumn_truncate, (ZE_CONNECTION handle, const CHAR* table_name, const CHAR* raster_column), (handle, table_name, raster_column))
ZEL_API_ENTRY(int, ZE_rastercolumn_get_info_by_name, (ZE_CONNECTION handle, const CHAR* table_name, const CHAR* raster_column, ZE_RASCOLINFO* rastercolumn), (handle, table_name, raster_column, rastercolumn))
ZEL_API_ENTRY(int, ZE_rastercolumn_grant_access, (ZE_CONNECTION handle, const CHAR* table_name, const CHAR* raster_column, LONG privilege, BOOL grant, const CHAR* user), (handle, table_name, raster_column, privilege, grant, user))
ZEL_API_ENTRY(int, ZE_rastercolumn_revoke_access, (ZE_CONNECTION handle, const CHAR* table_name, const CHAR* raster_column, LONG privilege, const CHAR* user), (handle, table_name, raster_column, privilege, user))

// clang-format on
