// The public registration calls and the registration-description accessors
// that read a registration, one line each, in the form zelentry.h describes
// (ZEL_TRACED_ENTRY: the implementation is the public name with _API
// added). zelregistrationapi.h declares them, clregistration.cpp defines the
// implementations and clregistration_trace.cpp the traced entries.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Descriptions
ZEL_TRACED_ENTRY(int, ZE_reginfo_create, ZE_reginfo_create_API, "ZE_reginfo_create", (ZE_REGINFO** reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO*", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(void, ZE_reginfo_free, ZE_reginfo_free_API, "ZE_reginfo_free", (ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_duplicate, ZE_reginfo_duplicate_API, "ZE_reginfo_duplicate", (const ZE_REGINFO* src_reginfo, ZE_REGINFO* tgt_reginfo), (src_reginfo, tgt_reginfo), (ZT_OPAQUE("ZE_REGINFO", "src_reginfo", src_reginfo, "A/"), ZT_OPAQUE("ZE_REGINFO", "tgt_reginfo", tgt_reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_id, ZE_reginfo_get_id_API, "ZE_reginfo_get_id", (const ZE_REGINFO* reginfo, LONG* reg_id), (reginfo, reg_id), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(long, "reg_id", reg_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_access, ZE_reginfo_get_access_API, "ZE_reginfo_get_access", (const ZE_REGINFO* reginfo, LONG* privileges), (reginfo, privileges), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(long, "privileges", privileges, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_table_nameW, ZE_reginfo_get_table_nameW_API, "ZE_reginfo_get_table_name", (const ZE_REGINFO* reginfo, WCHAR* table_name), (reginfo, table_name), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "table_name", table_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_rowid_columnW, ZE_reginfo_get_rowid_columnW_API, "ZE_reginfo_get_rowid_column", (const ZE_REGINFO* reginfo, WCHAR* rowid_column, LONG* type), (reginfo, rowid_column, type), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "rowid_column", rowid_column, "A/v"), ZT_OK(long, "type", type, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_get_descriptionW, ZE_reginfo_get_descriptionW_API, "ZE_reginfo_get_description", (const ZE_REGINFO* reginfo, WCHAR* description), (reginfo, description), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/"), ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_has_layer, ZE_reginfo_has_layer_API, "ZE_reginfo_has_layer", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_multiversion, ZE_reginfo_is_multiversion_API, "ZE_reginfo_is_multiversion", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_reginfo_is_view, ZE_reginfo_is_view_API, "ZE_reginfo_is_view", (const ZE_REGINFO* reginfo), (reginfo), (ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))

// Registrations read from the server
ZEL_TRACED_ENTRY(int, ZE_registration_get_info_by_id, ZE_registration_get_info_by_id_API, "ZE_registration_get_info_by_id", (ZE_CONNECTION connection, LONG reg_id, ZE_REGINFO* reginfo), (connection, reg_id, reginfo), (ZT(connection, "connection", connection, "A/"), ZT(long, "reg_id", &reg_id, "V/"), ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_registration_get_infoW, ZE_registration_get_infoW_API, "ZE_registration_get_info", (ZE_CONNECTION connection, const WCHAR* table, ZE_REGINFO* reginfo), (connection, table, reginfo), (ZT(connection, "connection", connection, "A/"), ZT(string, "table", table, "V/"), ZT_OPAQUE("ZE_REGINFO", "reginfo", reginfo, "A/")))

// clang-format on
