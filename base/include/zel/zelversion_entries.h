// The public calls on the named versions of an instance, one line each, in
// the form zelentry.h describes: ZEL_TRACED_ENTRY for an entry that writes
// the call trace around its implementation, ZEL_API_ENTRY for a 32-bit or
// narrow front end over the traced entry (implemented in clversion.cpp, so
// that a call is traced once). A version in a request is named by a text
// of at most 96 units: "owner.name", or the name alone (a version of the
// connected user). The public header zel_version.h declares the public
// entries (C linkage), zelversionapi.h also the implementations;
// clversion.cpp defines the implementations and clversion_trace.cpp the
// public entries.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// The description and the access of a version.
ZEL_TRACED_ENTRY(int, ZE_version_alter, ZE_version_alter_API, "ZE_version_alter", (ZE_CONNECTION handle, const ZE_VERSIONINFO* version), (handle, version), (ZT(connection, "handle", handle, "A/"), ZT(version_info, "version", version, "V/")))
// Moves the version from the state its description names to new_state_id.
ZEL_TRACED_ENTRY(int, ZE_version_change_state64, ZE_version_change_state64_API, "ZE_version_change_state", (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, ZE_INT64 new_state_id), (handle, version, new_state_id), (ZT(connection, "handle", handle, "A/"), ZT(version_info, "version", version, "A/"), ZT(int64, "new_state_id", &new_state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_version_change_state_in_trans64, ZE_version_change_state_in_trans64_API, "ZE_version_change_state_in_trans", (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, ZE_INT64 new_state_id), (handle, version, new_state_id), (ZT(connection, "handle", handle, "A/"), ZT(version_info, "version", version, "A/"), ZT(int64, "new_state_id", &new_state_id, "V/")))
// result_version receives the version as the server stored it.
ZEL_TRACED_ENTRY(int, ZE_version_create, ZE_version_create_API, "ZE_version_create", (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, BOOL unique_name, ZE_VERSIONINFO* result_version), (handle, version, unique_name, result_version), (ZT(connection, "handle", handle, "A/"), ZT(version_info, "version", version, "V/"), ZT(bool, "unique_name", &unique_name, "V/"), ZT(version_info, "result_version", result_version, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_version_create_in_trans, ZE_version_create_in_trans_API, "ZE_version_create_in_trans", (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, BOOL unique_name, ZE_VERSIONINFO* result_version), (handle, version, unique_name, result_version), (ZT(connection, "handle", handle, "A/"), ZT(version_info, "version", version, "V/"), ZT(bool, "unique_name", &unique_name, "V/"), ZT(version_info, "result_version", result_version, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_version_deleteW, ZE_version_deleteW_API, "ZE_version_delete", (ZE_CONNECTION handle, const WCHAR* version), (handle, version), (ZT(connection, "handle", handle, "A/"), ZT(string, "version", version, "V/")))
ZEL_TRACED_ENTRY(int, ZE_version_renameW, ZE_version_renameW_API, "ZE_version_rename", (ZE_CONNECTION handle, const WCHAR* old_name, const WCHAR* new_name), (handle, old_name, new_name), (ZT(connection, "handle", handle, "A/"), ZT(string, "old_name", old_name, "V/"), ZT(string, "new_name", new_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_version_get_infoW, ZE_version_get_infoW_API, "ZE_version_get_info", (ZE_CONNECTION handle, const WCHAR* name, ZE_VERSIONINFO* version), (handle, name, version), (ZT(connection, "handle", handle, "A/"), ZT(string, "name", name, "V/"), ZT(version_info, "version", version, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_version_get_info_by_id, ZE_version_get_info_by_id_API, "ZE_version_get_info_by_id", (ZE_CONNECTION handle, LONG id, ZE_VERSIONINFO* version), (handle, id, version), (ZT(connection, "handle", handle, "A/"), ZT(long, "id", &id, "V/"), ZT(version_info, "version", version, "A/v")))
// The versions a where clause on the VERSIONS table picks (every version
// the user may see for a null one); free the list with
// ZE_version_free_info_list. The count reads 0 until the server answers.
ZEL_TRACED_ENTRY(int, ZE_version_get_info_listW, ZE_version_get_info_listW_API, "ZE_version_get_info_list", (ZE_CONNECTION handle, const WCHAR* where_clause, ZE_VERSIONINFO*** version_list, LONG* count), (handle, where_clause, version_list, count), (ZT(connection, "handle", handle, "A/"), ZT(string, "where_clause", where_clause, "V/"), ZT_OPAQUE("ZE_VERSIONINFO", "version_list", version_list, "A/"), ZT(long, "count", count, "A/"), ZT_EACH(version_info, "version_list[%d]", ZES_trace_out_count(count, version_list), (*version_list)[zt_i], "/v")))
// lock_mode: ZE_VERSION_SHARED_LOCK or ZE_VERSION_EXCLUSIVE_LOCK.
ZEL_TRACED_ENTRY(int, ZE_version_lockW, ZE_version_lockW_API, "ZE_version_lock", (ZE_CONNECTION handle, const WCHAR* version, LONG lock_mode), (handle, version, lock_mode), (ZT(connection, "handle", handle, "A/"), ZT(string, "version", version, "V/"), ZT(long, "lock_mode", &lock_mode, "V/")))
ZEL_TRACED_ENTRY(int, ZE_version_free_lockW, ZE_version_free_lockW_API, "ZE_version_free_lock", (ZE_CONNECTION handle, const WCHAR* version), (handle, version), (ZT(connection, "handle", handle, "A/"), ZT(string, "version", version, "V/")))
// The locks on a version in one array (null when there are none); free it
// with ZE_version_free_locksW. The count reads 0 until the server answers.
ZEL_TRACED_ENTRY(int, ZE_version_get_locksW, ZE_version_get_locksW_API, "ZE_version_get_locks", (ZE_CONNECTION handle, const WCHAR* version, LONG* num_locks, ZE_VERSION_LOCKW** locks), (handle, version, num_locks, locks), (ZT(connection, "handle", handle, "A/"), ZT(string, "version", version, "V/"), ZT(long, "num_locks", num_locks, "A/"), ZT_OPAQUE("ZE_VERSION_LOCK", "locks", locks, "A/"), ZT_EACH(version_locks, "locks[%d]", ZES_trace_out_count(num_locks, locks), &(*locks)[zt_i], "/v")))
ZEL_TRACED_ENTRY(void, ZE_version_free_info_list, ZE_version_free_info_list_API, "ZE_version_free_info_list", (LONG count, ZE_VERSIONINFO** version_list), (count, version_list), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("ZE_VERSIONIINFO", "version_list", version_list, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(void, ZE_version_free_locksW, ZE_version_free_locksW_API, "ZE_version_free_locks", (ZE_VERSION_LOCKW* lock_list, LONG lock_count), (lock_list, lock_count), (ZT(version_locks, "lock_list", lock_list, "A/"), ZT(long, "lock_count", &lock_count, "V/"), ZT_NO_RETURN))

// 32-bit state ids, widened with their sign, and the narrow texts (the
// connection's code page; a holder's name in ZE_VERSION_LOCK_USER_LEN bytes)
ZEL_API_ENTRY(int, ZE_version_change_state, (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, LONG new_state_id), (handle, version, new_state_id))
ZEL_API_ENTRY(int, ZE_version_change_state_in_trans, (ZE_CONNECTION handle, const ZE_VERSIONINFO* version, LONG new_state_id), (handle, version, new_state_id))
ZEL_API_ENTRY(int, ZE_version_delete, (ZE_CONNECTION handle, const CHAR* version), (handle, version))
ZEL_API_ENTRY(int, ZE_version_rename, (ZE_CONNECTION handle, const CHAR* old_name, const CHAR* new_name), (handle, old_name, new_name))
ZEL_API_ENTRY(int, ZE_version_get_info, (ZE_CONNECTION handle, const CHAR* name, ZE_VERSIONINFO* version), (handle, name, version))
ZEL_API_ENTRY(int, ZE_version_get_info_list, (ZE_CONNECTION handle, const CHAR* where_clause, ZE_VERSIONINFO*** version_list, LONG* count), (handle, where_clause, version_list, count))
ZEL_API_ENTRY(int, ZE_version_lock, (ZE_CONNECTION handle, const CHAR* version, LONG lock_mode), (handle, version, lock_mode))
ZEL_API_ENTRY(int, ZE_version_free_lock, (ZE_CONNECTION handle, const CHAR* version), (handle, version))
ZEL_API_ENTRY(int, ZE_version_get_locks, (ZE_CONNECTION handle, const CHAR* version, LONG* num_locks, ZE_VERSION_LOCKA** locks), (handle, version, num_locks, locks))
ZEL_API_ENTRY(void, ZE_version_free_locks, (ZE_VERSION_LOCKA* lock_list, LONG lock_count), (lock_list, lock_count))

// clang-format on
