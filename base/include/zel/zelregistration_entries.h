// The public registration calls and the registration-description accessors
// that read a registration, one line each, in the form zelentry.h describes
// (the implementation is the public name with _API added). The public
// header zel_registration.h declares the public entries (C linkage),
// zelregistrationapi.h also the implementations; clregistration*.cpp and
// clreginfo_narrow.cpp define the implementations, clregistration_trace.cpp
// the public entries (ZEL_TRACED_ENTRY traced, ZEL_API_ENTRY untraced).
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Descriptions
ZEL_TRACED_ENTRY(int, ZE_reginfo_create, ZE_reginfo_create_API, "ZE_reginfo_create", (ZE_REGINFO** reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO*", "reginfo", reginfo, "A/"), ZT_NEW(reginfo, "*reginfo", reginfo, "/av")))
ZEL_TRACED_ENTRY(void, ZE_reginfo_free, ZE_reginfo_free_API, "ZE_reginfo_free", (ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_duplicate, ZE_reginfo_duplicate_API, "ZE_reginfo_duplicate", (const ZE_REGINFO* src_reginfo, ZE_REGINFO* tgt_reginfo), (src_reginfo, tgt_reginfo), (ZT(reginfo, "src_reginfo", src_reginfo, "AV/"), ZT_OPAQUE("ZE_REGINFO", "tgt_reginfo", tgt_reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_id, ZE_reginfo_get_id_API, "ZE_reginfo_get_id", (const ZE_REGINFO* reginfo, LONG* reg_id), (reginfo, reg_id), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(long, "reg_id", reg_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_access, ZE_reginfo_get_access_API, "ZE_reginfo_get_access", (const ZE_REGINFO* reginfo, LONG* privileges), (reginfo, privileges), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(long, "privileges", privileges, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_table_nameW, ZE_reginfo_get_table_nameW_API, "ZE_reginfo_get_table_name", (const ZE_REGINFO* reginfo, WCHAR* table_name), (reginfo, table_name), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "table_name", table_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_rowid_columnW, ZE_reginfo_get_rowid_columnW_API, "ZE_reginfo_get_rowid_column", (const ZE_REGINFO* reginfo, WCHAR* rowid_column, LONG* type), (reginfo, rowid_column, type), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "rowid_column", rowid_column, "A/v"), ZT_OK(long, "type", type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_descriptionW, ZE_reginfo_get_descriptionW_API, "ZE_reginfo_get_description", (const ZE_REGINFO* reginfo, WCHAR* description), (reginfo, description), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_has_layer, ZE_reginfo_has_layer_API, "ZE_reginfo_has_layer", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_multiversion, ZE_reginfo_is_multiversion_API, "ZE_reginfo_is_multiversion", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_view, ZE_reginfo_is_view_API, "ZE_reginfo_is_view", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))

ZEL_TRACED_ENTRY(int, ZE_reginfo_get_creation_keywordW, ZE_reginfo_get_creation_keywordW_API, "ZE_reginfo_get_creation_keyword", (const ZE_REGINFO* reginfo, WCHAR* config_keyword), (reginfo, config_keyword), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "config_keyword", config_keyword, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_mv_view_nameW, ZE_reginfo_get_mv_view_nameW_API, "ZE_reginfo_get_mv_view_name", (const ZE_REGINFO* reginfo, WCHAR* mv_view_name), (reginfo, mv_view_name), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "mv_view_name", mv_view_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_minimum_id, ZE_reginfo_get_minimum_id_API, "ZE_reginfo_get_minimum_id", (const ZE_REGINFO* reginfo, ULONG* minimum_id), (reginfo, minimum_id), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(ulong, "minimum_id", minimum_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_reg_date, ZE_reginfo_get_reg_date_API, "ZE_reginfo_get_reg_date", (const ZE_REGINFO* reginfo, struct tm* reg_date), (reginfo, reg_date), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OPAQUE("DATE", "reg_date", reg_date, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_rowid_allocation, ZE_reginfo_get_rowid_allocation_API, "ZE_reginfo_get_rowid_allocation", (const ZE_REGINFO* reginfo, LONG* method), (reginfo, method), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(long, "method", method, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_table_nameW, ZE_reginfo_set_table_nameW_API, "ZE_reginfo_set_table_name", (ZE_REGINFO* reginfo, const WCHAR* table_name), (reginfo, table_name), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(string, "table_name", table_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_descriptionW, ZE_reginfo_set_descriptionW_API, "ZE_reginfo_set_description", (ZE_REGINFO* reginfo, const WCHAR* description), (reginfo, description), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(string, "description", description, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_creation_keywordW, ZE_reginfo_set_creation_keywordW_API, "ZE_reginfo_set_creation_keyword", (ZE_REGINFO* reginfo, const WCHAR* config_keyword), (reginfo, config_keyword), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(string, "config_keyword", config_keyword, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_minimum_id, ZE_reginfo_set_minimum_id_API, "ZE_reginfo_set_minimum_id", (ZE_REGINFO* reginfo, ULONG minimum_id), (reginfo, minimum_id), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(ulong, "minimum_id", &minimum_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_rowid_allocation, ZE_reginfo_set_rowid_allocation_API, "ZE_reginfo_set_rowid_allocation", (ZE_REGINFO* reginfo, LONG method), (reginfo, method), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(long, "method", &method, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_rowid_columnW, ZE_reginfo_set_rowid_columnW_API, "ZE_reginfo_set_rowid_column", (ZE_REGINFO* reginfo, const WCHAR* rowid_column, LONG type), (reginfo, rowid_column, type), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(string, "rowid_column", rowid_column, "V/"), ZT(long, "type", &type, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_multiversion, ZE_reginfo_set_multiversion_API, "ZE_reginfo_set_multiversion", (ZE_REGINFO* reginfo, LONG is_multiversion), (reginfo, is_multiversion), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "is_multiversion", &is_multiversion, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_rowlocks, ZE_reginfo_set_rowlocks_API, "ZE_reginfo_set_rowlocks", (ZE_REGINFO* reginfo, LONG allow_row_lock), (reginfo, allow_row_lock), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "allow_row_lock", &allow_row_lock, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_view, ZE_reginfo_set_view_API, "ZE_reginfo_set_view", (ZE_REGINFO* reginfo, LONG is_view), (reginfo, is_view), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "is_view", &is_view, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_locator, ZE_reginfo_set_locator_API, "ZE_reginfo_set_locator", (ZE_REGINFO* reginfo, LONG has_locator), (reginfo, has_locator), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "has_locator", &has_locator, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_hidden, ZE_reginfo_set_hidden_API, "ZE_reginfo_set_hidden", (ZE_REGINFO* reginfo, LONG is_is_hidden), (reginfo, is_is_hidden), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "is_is_hidden", &is_is_hidden, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_interioredits, ZE_reginfo_set_interioredits_API, "ZE_reginfo_set_interioredits", (ZE_REGINFO* reginfo, LONG interioredits_ok), (reginfo, interioredits_ok), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "interioredits_ok", &interioredits_ok, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_base_save, ZE_reginfo_set_base_save_API, "ZE_reginfo_set_base_save", (ZE_REGINFO* reginfo, LONG is_base_save), (reginfo, is_base_save), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "is_base_save", &is_base_save, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_set_load_mode, ZE_reginfo_set_load_mode_API, "ZE_reginfo_set_load_mode", (ZE_REGINFO* reginfo, LONG is_in_load_mode), (reginfo, is_in_load_mode), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT(bool, "is_in_load_mode", &is_in_load_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_allow_rowlocks, ZE_reginfo_allow_rowlocks_API, "ZE_reginfo_allow_rowlocks", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_has_raster, ZE_reginfo_has_raster_API, "ZE_reginfo_has_rastser", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_has_locator, ZE_reginfo_has_locator_API, "ZE_reginfo_has_locator", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_hidden, ZE_reginfo_is_hidden_API, "ZE_reginfo_is_hidden", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_has_xml, ZE_reginfo_has_xml_API, "ZE_reginfo_has_xml", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_allows_interioredits, ZE_reginfo_allows_interioredits_API, "ZE_reginfo_allows_interioredits", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_base_save, ZE_reginfo_is_base_save_API, "ZE_reginfo_is_base_save", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_archiving, ZE_reginfo_is_archiving_API, "ZE_reginfo_is_archiving", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_in_load_mode, ZE_reginfo_is_in_load_mode_API, "ZE_reginfo_is_in_load_mode", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_history, ZE_reginfo_is_history_API, "ZE_reginfo_is_history", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))

// Untraced: the application id of a description and its two flags
ZEL_API_ENTRY(int, ZE_reginfo_get_application_id, (const ZE_REGINFO* reginfo, LONG* application_id, LONG* flag1, LONG* flag2), (reginfo, application_id, flag1, flag2))
ZEL_API_ENTRY(int, ZE_reginfo_set_application_id, (ZE_REGINFO* reginfo, LONG application_id, LONG flag1, LONG flag2), (reginfo, application_id, flag1, flag2))

// Registrations read from the server
ZEL_TRACED_ENTRY(int, ZE_registration_get_info_by_id, ZE_registration_get_info_by_id_API, "ZE_registration_get_info_by_id", (ZE_CONNECTION connection, LONG reg_id, ZE_REGINFO* reginfo), (connection, reg_id, reginfo), (ZT(connection, "connection", connection, "A/"), ZT(long, "reg_id", &reg_id, "V/"), ZT(reginfo, "reginfo", reginfo, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_registration_get_infoW, ZE_registration_get_infoW_API, "ZE_registration_get_info", (ZE_CONNECTION connection, const WCHAR* table, ZE_REGINFO* reginfo), (connection, table, reginfo), (ZT(connection, "connection", connection, "A/"), ZT(string, "table", table, "V/"), ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/A")))

ZEL_TRACED_ENTRY(int, ZE_registration_create, ZE_registration_create_API, "ZE_registration_create", (ZE_CONNECTION handle, const ZE_REGINFO* reginfo), (handle, reginfo), (ZT(connection, "handle", handle, "A/"), ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/A")))
ZEL_TRACED_ENTRY(int, ZE_registration_alter, ZE_registration_alter_API, "ZE_registration_alter", (ZE_CONNECTION handle, const ZE_REGINFO* reginfo), (handle, reginfo), (ZT(connection, "handle", handle, "A/"), ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_registration_deleteW, ZE_registration_deleteW_API, "ZE_registration_delete", (ZE_CONNECTION handle, const WCHAR* table_name), (handle, table_name), (ZT(connection, "handle", handle, "A/"), ZT(string, "table_name", table_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_registration_get_info_list, ZE_registration_get_info_list_API, "ZE_registration_get_info_list", (ZE_CONNECTION handle, ZE_REGINFO*** reg_list_addr, LONG* count_addr), (handle, reg_list_addr, count_addr), (ZT(connection, "handle", handle, "A/"), ZT_OPAQUE("ZE_REGINFO", "reg_list_addr", reg_list_addr, "A/"), ZT_OPAQUE("LONG", "count_addr", count_addr, "A/"), ZT_EACH(reginfo, "*reg_list_addr[%d]", ZES_trace_out_count(count_addr, reg_list_addr), (*reg_list_addr)[zt_i], "/v")))
ZEL_TRACED_ENTRY(int, ZE_registration_get_difference_list64, ZE_registration_get_difference_list64_API, "ZE_registration_get_difference_list", (ZE_CONNECTION handle, ZE_INT64 state1_id, ZE_INT64 state2_id, ZE_REGINFO*** reg_list_addr, LONG* count_addr), (handle, state1_id, state2_id, reg_list_addr, count_addr), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state1_id", &state1_id, "V/"), ZT(int64, "state2_id", &state2_id, "V/"), ZT_OPAQUE("ZE_REGINFO", "reg_list_addr", reg_list_addr, "A/"), ZT_OK(long, "count_addr", count_addr, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_registration_free_info_list, ZE_registration_free_info_list_API, "ZE_registration_free_info_list", (LONG count, ZE_REGINFO** reg_list), (count, reg_list), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("ZE_REGINFO", "reg_list", reg_list, "A/")))
ZEL_TRACED_ENTRY(int, ZE_registration_get_dependent_tablesW, ZE_registration_get_dependent_tablesW_API, "ZE_registration_get_dependent_tables", (ZE_CONNECTION handle, const WCHAR* table, WCHAR*** table_list, LONG* table_count), (handle, table, table_list, table_count), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT_OPAQUE("STRING", "table_list", table_list, "A/"), ZT_OK(long, "table_count", table_count, "A/v"), ZT_EACH(string, "table_list[%d]", table_count != nullptr && table_list != nullptr ? *table_count : 0, *table_list != nullptr ? (*table_list)[zt_i] : nullptr, "/v")))
ZEL_TRACED_ENTRY(void, ZE_registration_free_dependent_tablesW, ZE_registration_free_dependent_tablesW_API, "ZE_registration_free_dependent_tables", (WCHAR** table_list, LONG* table_count), (table_list, table_count), (ZT_OPAQUE("LONG", "table_count", table_count, "A/"), ZT_OPAQUE("STRING", "table_list", table_list, "A/")))
ZEL_TRACED_ENTRY(int, ZE_registration_make_single_versionW, ZE_registration_make_single_versionW_API, "ZE_registration_make_single_version", (ZE_CONNECTION handle, const WCHAR* version_name, const WCHAR* table_name), (handle, version_name, table_name), (ZT(connection, "handle", handle, "A/")))

// Untraced: the difference list with 32-bit state ids (widened with their sign)
ZEL_API_ENTRY(int, ZE_registration_get_difference_list, (ZE_CONNECTION handle, LONG state1_id, LONG state2_id, ZE_REGINFO*** reg_list_addr, LONG* count_addr), (handle, state1_id, state2_id, reg_list_addr, count_addr))

// Narrow forms through the connection's code page
ZEL_API_ENTRY(int, ZE_registration_get_info, (ZE_CONNECTION connection, const CHAR* table, ZE_REGINFO* reginfo), (connection, table, reginfo))
ZEL_API_ENTRY(int, ZE_registration_delete, (ZE_CONNECTION connection, const CHAR* table_name), (connection, table_name))
ZEL_API_ENTRY(int, ZE_registration_make_single_version, (ZE_CONNECTION connection, const CHAR* version_name, const CHAR* table_name), (connection, version_name, table_name))
ZEL_API_ENTRY(int, ZE_registration_get_dependent_tables, (ZE_CONNECTION connection, const CHAR* table, CHAR*** table_list, LONG* table_count), (connection, table, table_list, table_count))
ZEL_API_ENTRY(void, ZE_registration_free_dependent_tables, (CHAR** table_list, LONG* table_count), (table_list, table_count))
// Narrow description texts in the process's default code page (output
// buffers: table 226 bytes, column 32, description 64, keyword 32, view 160)
ZEL_API_ENTRY(int, ZE_reginfo_get_table_name, (const ZE_REGINFO* reginfo, CHAR* table_name), (reginfo, table_name))
ZEL_API_ENTRY(int, ZE_reginfo_get_rowid_column, (const ZE_REGINFO* reginfo, CHAR* rowid_column, LONG* type), (reginfo, rowid_column, type))
ZEL_API_ENTRY(int, ZE_reginfo_get_description, (const ZE_REGINFO* reginfo, CHAR* description), (reginfo, description))
ZEL_API_ENTRY(int, ZE_reginfo_get_creation_keyword, (const ZE_REGINFO* reginfo, CHAR* config_keyword), (reginfo, config_keyword))
ZEL_API_ENTRY(int, ZE_reginfo_get_mv_view_name, (const ZE_REGINFO* reginfo, CHAR* mv_view_name), (reginfo, mv_view_name))
ZEL_API_ENTRY(int, ZE_reginfo_set_table_name, (ZE_REGINFO* reginfo, const CHAR* table_name), (reginfo, table_name))
ZEL_API_ENTRY(int, ZE_reginfo_set_description, (ZE_REGINFO* reginfo, const CHAR* description), (reginfo, description))
ZEL_API_ENTRY(int, ZE_reginfo_set_creation_keyword, (ZE_REGINFO* reginfo, const CHAR* config_keyword), (reginfo, config_keyword))
ZEL_API_ENTRY(int, ZE_reginfo_set_rowid_column, (ZE_REGINFO* reginfo, const CHAR* rowid_column, LONG type), (reginfo, rowid_column, type))

// Row locks
ZEL_TRACED_ENTRY(int, ZE_table_add_rowlocks64W, ZE_table_add_rowlocks64W_API, "ZE_table_add_rowlocks", (ZE_CONNECTION handle, const WCHAR* table, LONG num_locks, const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT(int64, "state_ID", &state_ID, "V/"), ZT(long, "num_locks", &num_locks, "V/"), ZT_EACH(long, "row_ID[%d]", row_ID != nullptr ? num_locks : 0, &row_ID[zt_i], "V/"), ZT_FAILED(long, "failed_rowID", failed_rowID, "/v")))
ZEL_TRACED_ENTRY(int, ZE_table_remove_rowlocks64W, ZE_table_remove_rowlocks64W_API, "ZE_table_remove_rowlocks", (ZE_CONNECTION handle, const WCHAR* table, LONG num_locks, const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT(int64, "state_ID", &state_ID, "V/"), ZT(long, "num_locks", &num_locks, "V/"), ZT_EACH(long, "row_ID[%d]", row_ID != nullptr ? num_locks : 0, &row_ID[zt_i], "V/"), ZT_FAILED(long, "failed_rowID", failed_rowID, "/v")))
ZEL_TRACED_ENTRY(int, ZE_table_get_rowlocksW, ZE_table_get_rowlocksW_API, "ZE_table_get_rowlocks", (ZE_CONNECTION handle, const WCHAR* table, LONG* num_locks, LONG** row_id, WCHAR*** user_name), (handle, table, num_locks, row_id, user_name), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT_OK(long, "num_locks", num_locks, "/v"), ZT_EACH(astring, "rowID, usrNames [%d] -->", ZES_trace_out_count(num_locks, row_id), ZES_trace_rowlock_text((*row_id)[zt_i], user_name != nullptr && *user_name != nullptr ? (*user_name)[zt_i] : u""), "/v")))
ZEL_TRACED_ENTRY(int, ZE_table_get_rowlocks_by_userW, ZE_table_get_rowlocks_by_userW_API, "ZE_table_get_rowlocks_by_user", (ZE_CONNECTION handle, const WCHAR* table, const WCHAR* user_name, LONG* num_locks, LONG** row_id), (handle, table, user_name, num_locks, row_id), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT(string, "user_name", user_name, "V/"), ZT_OK(long, "num_locks", num_locks, "/v"), ZT_EACH(astring, "rowID[%d] -->", ZES_trace_out_count(num_locks, row_id), ZES_trace_rowlock_text((*row_id)[zt_i], nullptr), "/v")))
ZEL_TRACED_ENTRY(void, ZE_table_free_rowlocks_listW, ZE_table_free_rowlocks_listW_API, "ZE_table_free_rowlocks_list", (LONG num_locks, LONG* row_id, WCHAR** user_name), (num_locks, row_id, user_name), (ZT(long, "num_locks", &num_locks, "V/"), ZT_OPAQUE("LONG", "row_id", row_id, "A/"), ZT_OPAQUE("STRING", "user_name", user_name, "A/")))
ZEL_TRACED_ENTRY(int, ZE_stream_set_rowlocking, ZE_stream_set_rowlocking_API, "ZE_stream_set_rowlocking", (ZE_STREAM stream, LONG rowlock_actions), (stream, rowlock_actions), (ZT(stream, "stream", stream, "A/"), ZT(long, "rowlock_actions", &rowlock_actions, "V/")))

// Untraced: 32-bit state ids (widened with their sign) and narrow texts
ZEL_ENTRY(int, ZE_table_add_rowlocksW, (ZE_CONNECTION handle, const WCHAR* table, LONG num_locks, const LONG* row_ID, LONG state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_remove_rowlocksW, (ZE_CONNECTION handle, const WCHAR* table, LONG num_locks, const LONG* row_ID, LONG state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_add_rowlocks64, (ZE_CONNECTION handle, const CHAR* table, LONG num_locks, const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_remove_rowlocks64, (ZE_CONNECTION handle, const CHAR* table, LONG num_locks, const LONG* row_ID, ZE_INT64 state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_add_rowlocks, (ZE_CONNECTION handle, const CHAR* table, LONG num_locks, const LONG* row_ID, LONG state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_remove_rowlocks, (ZE_CONNECTION handle, const CHAR* table, LONG num_locks, const LONG* row_ID, LONG state_ID, LONG* failed_rowID), (handle, table, num_locks, row_ID, state_ID, failed_rowID))
ZEL_ENTRY(int, ZE_table_get_rowlocks, (ZE_CONNECTION handle, const CHAR* table, LONG* num_locks, LONG** row_id, CHAR*** user_name), (handle, table, num_locks, row_id, user_name))
ZEL_ENTRY(int, ZE_table_get_rowlocks_by_user, (ZE_CONNECTION handle, const CHAR* table, const CHAR* user_name, LONG* num_locks, LONG** row_id), (handle, table, user_name, num_locks, row_id))
ZEL_ENTRY(void, ZE_table_free_rowlocks_list, (LONG num_locks, LONG* row_id, CHAR** user_name), (num_locks, row_id, user_name))

// clang-format on
