// The public calls on version descriptions (client memory only), one line
// each, in the form zelentry.h describes; see zelversion_entries.h. The
// implementations are in clversioninfo.cpp, the public entries in
// clversioninfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_versioninfo_create, ZE_versioninfo_create_API, "ZE_versioninfo_create", (ZE_VERSIONINFO** version), (version), (ZT_OPAQUE("ZE_VERSIONINFO", "version", version, "A/"), ZT_NEW(version_info, "*version", version, "/av")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_duplicate, ZE_versioninfo_duplicate_API, "ZE_versioninfo_duplicate", (const ZE_VERSIONINFO* src_version, ZE_VERSIONINFO* tgt_version), (src_version, tgt_version), (ZT(version_info, "src_version", src_version, "V/"), ZT(version_info, "tgt_version", tgt_version, "A/v")))
ZEL_TRACED_ENTRY(void, ZE_versioninfo_free, ZE_versioninfo_free_API, "ZE_versioninfo_free", (ZE_VERSIONINFO* version), (version), (ZT(version_info, "version", version, "A/"), ZT_NO_RETURN))
// ZE_VERSION_ACCESS_PUBLIC, _PROTECTED or _PRIVATE.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_access, ZE_versioninfo_get_access_API, "ZE_versioninfo_get_access", (const ZE_VERSIONINFO* version, LONG* access), (version, access), (ZT(version_info, "version", version, "A/"), ZT_OK(long, "access", access, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_creation_time, ZE_versioninfo_get_creation_time_API, "ZE_versioninfo_get_creation_time", (const ZE_VERSIONINFO* version, struct tm* created_time), (version, created_time), (ZT(version_info, "version", version, "A/"), ZT_OK(date, "created_time", created_time, "A/v")))
// description: room for ZE_VERSION_DESCRIPTION_LEN units.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_descriptionW, ZE_versioninfo_get_descriptionW_API, "ZE_versioninfo_get_description", (const ZE_VERSIONINFO* version, WCHAR* description), (version, description), (ZT(version_info, "version", version, "A/"), ZT_OK(string, "description", description, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_id, ZE_versioninfo_get_id_API, "ZE_versioninfo_get_id", (const ZE_VERSIONINFO* version, LONG* id), (version, id), (ZT(version_info, "version", version, "A/"), ZT_OK(long, "id", id, "A/v")))
// name: room for ZE_VERSION_FULL_NAME_LEN units: "owner.name".
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_nameW, ZE_versioninfo_get_nameW_API, "ZE_versioninfo_get_name", (const ZE_VERSIONINFO* version, WCHAR* name), (version, name), (ZT(version_info, "version", version, "A/"), ZT_OK(string, "name", name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_parent_id, ZE_versioninfo_get_parent_id_API, "ZE_versioninfo_get_parent_id", (const ZE_VERSIONINFO* version, LONG* parent_id), (version, parent_id), (ZT(version_info, "version", version, "A/"), ZT_OK(long, "parent_id", parent_id, "A/v")))
// parent_name: room for ZE_VERSION_FULL_NAME_LEN units: "owner.name", or
// empty while the parent has no owner.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_parent_nameW, ZE_versioninfo_get_parent_nameW_API, "ZE_versioninfo_get_parent_name", (const ZE_VERSIONINFO* version, WCHAR* parent_name), (version, parent_name), (ZT(version_info, "version", version, "A/"), ZT_OK(string, "parent_name", parent_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_state_id64, ZE_versioninfo_get_state_id64_API, "ZE_versioninfo_get_state_id", (const ZE_VERSIONINFO* version, ZE_INT64* state_id), (version, state_id), (ZT(version_info, "version", version, "A/"), ZT_OK(int64, "state_id", state_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_access, ZE_versioninfo_set_access_API, "ZE_versioninfo_set_access", (ZE_VERSIONINFO* version, LONG access), (version, access), (ZT(version_info, "version", version, "A/"), ZT(long, "access", &access, "V/")))
// A null description empties it.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_descriptionW, ZE_versioninfo_set_descriptionW_API, "ZE_versioninfo_set_description", (ZE_VERSIONINFO* version, const WCHAR* description), (version, description), (ZT(version_info, "version", version, "A/"), ZT(string, "description", description, "V/")))
// 1 to 62 characters, a full stop only inside double quotes.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_nameW, ZE_versioninfo_set_nameW_API, "ZE_versioninfo_set_name", (ZE_VERSIONINFO* version, const WCHAR* name), (version, name), (ZT(version_info, "version", version, "A/"), ZT(string, "name", name, "V/")))
// "owner.name" or the name alone.
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_parent_nameW, ZE_versioninfo_set_parent_nameW_API, "ZE_versioninfo_set_parent_name", (ZE_VERSIONINFO* version, const WCHAR* parent_name), (version, parent_name), (ZT(version_info, "version", version, "A/"), ZT(string, "parent_name", parent_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_state_id64, ZE_versioninfo_set_state_id64_API, "ZE_versioninfo_set_state_id", (ZE_VERSIONINFO* version, ZE_INT64 state_id), (version, state_id), (ZT(version_info, "version", version, "A/"), ZT(int64, "state_id", &state_id, "V/")))
// The data-model flag (0 to 7).
ZEL_TRACED_ENTRY(int, ZE_versioninfo_get_vlbflag, ZE_versioninfo_get_vlbflag_API, "ZE_versioninfo_get_vlbflag", (const ZE_VERSIONINFO* version, unsigned char* vlbflag), (version, vlbflag), (ZT(version_info, "version", version, "A/"), ZT_OK(byte, "vlbflag", vlbflag, "A/v")))
// 1 when the flag is not 0, else 0 (also for a bad description).
ZEL_TRACED_ENTRY(int, ZE_versioninfo_has_vlbflag, ZE_versioninfo_has_vlbflag_API, "ZE_versioninfo_has_vlbflag", (const ZE_VERSIONINFO* version), (version), (ZT(version_info, "version", version, "A/")))
ZEL_TRACED_ENTRY(int, ZE_versioninfo_set_vlbflag, ZE_versioninfo_set_vlbflag_API, "ZE_versioninfo_set_vlbflag", (ZE_VERSIONINFO* version, unsigned char vlbflag), (version, vlbflag), (ZT(version_info, "version", version, "A/"), ZT(byte, "vlbflag", &vlbflag, "V/")))

// The 32-bit state id (-410 for one beyond the 32-bit range) and the
// narrow texts (the process's code page)
ZEL_API_ENTRY(int, ZE_versioninfo_get_state_id, (const ZE_VERSIONINFO* version, LONG* state_id), (version, state_id))
ZEL_API_ENTRY(int, ZE_versioninfo_set_state_id, (ZE_VERSIONINFO* version, LONG state_id), (version, state_id))
ZEL_API_ENTRY(int, ZE_versioninfo_get_description, (const ZE_VERSIONINFO* version, CHAR* description), (version, description))
ZEL_API_ENTRY(int, ZE_versioninfo_get_name, (const ZE_VERSIONINFO* version, CHAR* name), (version, name))
ZEL_API_ENTRY(int, ZE_versioninfo_get_parent_name, (const ZE_VERSIONINFO* version, CHAR* parent_name), (version, parent_name))
ZEL_API_ENTRY(int, ZE_versioninfo_set_description, (ZE_VERSIONINFO* version, const CHAR* description), (version, description))
ZEL_API_ENTRY(int, ZE_versioninfo_set_name, (ZE_VERSIONINFO* version, const CHAR* name), (version, name))
ZEL_API_ENTRY(int, ZE_versioninfo_set_parent_name, (ZE_VERSIONINFO* version, const CHAR* parent_name), (version, parent_name))

// clang-format on
