// The public calls on the state tree of an instance, one line each, in the
// form zelentry.h describes: ZEL_TRACED_ENTRY for an entry that writes the
// call trace around its implementation, ZEL_API_ENTRY for a 32-bit or
// narrow front end over the traced entry (implemented in clstate.cpp, so
// that a call is traced once). The public header zel_version.h declares
// the public entries (C linkage), zelversionapi.h also the
// implementations; clstate.cpp defines the implementations and
// clstate_trace.cpp the public entries.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// States by id (64-bit ids; the base state is 0)
ZEL_TRACED_ENTRY(int, ZE_state_close64, ZE_state_close64_API, "ZE_state_close", (ZE_CONNECTION handle, ZE_INT64 state_id), (handle, state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_state_compress_tree, ZE_state_compress_tree_API, "ZE_state_compress_tree", (ZE_CONNECTION handle), (handle), (ZT(connection, "handle", handle, "A/")))
// result_type: ZE_STATECOMPRESS_LAST_SUCCESS or ZE_STATECOMPRESS_LAST_ANY.
ZEL_TRACED_ENTRY(int, ZE_state_tree_get_compress_info, ZE_state_tree_get_compress_info_API, "ZE_state_tree_get_compress_info", (ZE_CONNECTION handle, LONG result_type, ZE_STATECOMPRESSINFO* compressinfo), (handle, result_type, compressinfo), (ZT(connection, "handle", handle, "A/"), ZT(long, "result_type", &result_type, "V/"), ZT(statecompress_info, "compressinfo", compressinfo, "/A")))
// A new child of a closed parent; result_state receives it as stored.
ZEL_TRACED_ENTRY(int, ZE_state_create64, ZE_state_create64_API, "ZE_state_create", (ZE_CONNECTION handle, const ZE_STATEINFO* state, ZE_INT64 parent_state_id, ZE_STATEINFO* result_state), (handle, state, parent_state_id, result_state), (ZT(connection, "handle", handle, "A/"), ZT(stateinfo, "state", state, "V/"), ZT(int64, "parent_state_id", &parent_state_id, "V/"), ZT(stateinfo, "result_state", result_state, "A/A")))
ZEL_TRACED_ENTRY(int, ZE_state_delete64, ZE_state_delete64_API, "ZE_state_delete", (ZE_CONNECTION handle, ZE_INT64 state_id), (handle, state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_state_delete_range64, ZE_state_delete_range64_API, "ZE_state_delete_range", (ZE_CONNECTION handle, ZE_INT64 low_state_id, ZE_INT64 high_state_id), (handle, low_state_id, high_state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "low_state_id", &low_state_id, "V/"), ZT(int64, "high_state_id", &high_state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_state_free_lock64, ZE_state_free_lock64_API, "ZE_state_free_lock", (ZE_CONNECTION handle, ZE_INT64 state_id), (handle, state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/")))
// A shared state lock (ZE_STATE_SHARED_LOCK) of the connection.
ZEL_TRACED_ENTRY(int, ZE_state_lock64, ZE_state_lock64_API, "ZE_state_lock", (ZE_CONNECTION handle, ZE_INT64 state_id), (handle, state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_state_merge64, ZE_state_merge64_API, "ZE_state_merge", (ZE_CONNECTION handle, ZE_INT64 parent_state_id, ZE_INT64 changes_state_id, ZE_STATEINFO* merged_state), (handle, parent_state_id, changes_state_id, merged_state), (ZT(connection, "handle", handle, "A/"), ZT(int64, "parent_state_id", &parent_state_id, "V/"), ZT(int64, "changes_state_id", &changes_state_id, "V/"), ZT(stateinfo, "merged_state", merged_state, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_state_open64, ZE_state_open64_API, "ZE_state_open", (ZE_CONNECTION handle, ZE_INT64 state_id), (handle, state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/")))
ZEL_TRACED_ENTRY(int, ZE_state_trim_tree64, ZE_state_trim_tree64_API, "ZE_state_trim_tree", (ZE_CONNECTION handle, ZE_INT64 low_state_id, ZE_INT64 high_state_id), (handle, low_state_id, high_state_id), (ZT(connection, "handle", handle, "A/"), ZT(int64, "low_state_id", &low_state_id, "V/"), ZT(int64, "high_state_id", &high_state_id, "V/")))
// The state as it is seen from the base state.
ZEL_TRACED_ENTRY(int, ZE_state_get_base_info64, ZE_state_get_base_info64_API, "ZE_state_get_base_info", (ZE_CONNECTION handle, ZE_INT64 state_id, ZE_STATEINFO* state), (handle, state_id, state), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/"), ZT(stateinfo, "state", state, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_state_get_info64, ZE_state_get_info64_API, "ZE_state_get_info", (ZE_CONNECTION handle, ZE_INT64 state_id, ZE_STATEINFO* state), (handle, state_id, state), (ZT(connection, "handle", handle, "A/"), ZT(int64, "state_id", &state_id, "V/"), ZT(stateinfo, "state", state, "A/v")))
// The states a where clause on the STATES table picks (every state for a
// null one); free the list with ZE_state_free_info_list.
ZEL_TRACED_ENTRY(int, ZE_state_get_info_listW, ZE_state_get_info_listW_API, "ZE_state_get_info_list", (ZE_CONNECTION handle, const WCHAR* where_clause, ZE_STATEINFO*** state_list, LONG* count), (handle, where_clause, state_list, count), (ZT(connection, "handle", handle, "A/"), ZT(string, "where_clause", where_clause, "V/"), ZT_OPAQUE("ZE_STATEINFO", "state_list", state_list, "A/"), ZT_OK(long, "count", count, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_state_new_edit64, ZE_state_new_edit64_API, "ZE_state_new_edit", (ZE_CONNECTION handle, const ZE_STATEINFO* state, ZE_INT64 parent_state_id, ZE_STATEINFO* result_state), (handle, state, parent_state_id, result_state), (ZT(connection, "handle", handle, "A/"), ZT(stateinfo, "state", state, "V/"), ZT(int64, "parent_state_id", &parent_state_id, "V/"), ZT(stateinfo, "result_state", result_state, "A/A")))
ZEL_TRACED_ENTRY(int, ZE_state_save_to_base64, ZE_state_save_to_base64_API, "ZE_state_save_to_base", (ZE_CONNECTION handle, ZE_INT64 high_state_id, BOOL commit_each_table), (handle, high_state_id, commit_each_table), (ZT(connection, "handle", handle, "A/"), ZT(int64, "high_state_id", &high_state_id, "V/"), ZT(bool, "commit_each_table", &commit_each_table, "V/")))
// Two time stamps follow the call in the timing modes.
ZEL_TRACED_ENTRY(void, ZE_state_free_info_list, ZE_state_free_info_list_API, "ZE_state_free_info_list", (LONG count, ZE_STATEINFO** state_list), (count, state_list), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("ZE_STATEINFO", "state_list", state_list, "A/"), ZT_SECOND_TIME, ZT_NO_RETURN))

// 32-bit ids, widened with their sign, and the narrow where clause (the
// connection's code page)
ZEL_API_ENTRY(int, ZE_state_close, (ZE_CONNECTION handle, LONG state_id), (handle, state_id))
ZEL_API_ENTRY(int, ZE_state_create, (ZE_CONNECTION handle, const ZE_STATEINFO* state, LONG parent_state_id, ZE_STATEINFO* result_state), (handle, state, parent_state_id, result_state))
ZEL_API_ENTRY(int, ZE_state_delete, (ZE_CONNECTION handle, LONG state_id), (handle, state_id))
ZEL_API_ENTRY(int, ZE_state_delete_range, (ZE_CONNECTION handle, LONG low_state_id, LONG high_state_id), (handle, low_state_id, high_state_id))
ZEL_API_ENTRY(int, ZE_state_free_lock, (ZE_CONNECTION handle, LONG state_id), (handle, state_id))
ZEL_API_ENTRY(int, ZE_state_lock, (ZE_CONNECTION handle, LONG state_id), (handle, state_id))
ZEL_API_ENTRY(int, ZE_state_merge, (ZE_CONNECTION handle, LONG parent_state_id, LONG changes_state_id, ZE_STATEINFO* merged_state), (handle, parent_state_id, changes_state_id, merged_state))
ZEL_API_ENTRY(int, ZE_state_open, (ZE_CONNECTION handle, LONG state_id), (handle, state_id))
ZEL_API_ENTRY(int, ZE_state_trim_tree, (ZE_CONNECTION handle, LONG low_state_id, LONG high_state_id), (handle, low_state_id, high_state_id))
ZEL_API_ENTRY(int, ZE_state_get_base_info, (ZE_CONNECTION handle, LONG state_id, ZE_STATEINFO* state), (handle, state_id, state))
ZEL_API_ENTRY(int, ZE_state_get_info, (ZE_CONNECTION handle, LONG state_id, ZE_STATEINFO* state), (handle, state_id, state))
ZEL_API_ENTRY(int, ZE_state_new_edit, (ZE_CONNECTION handle, const ZE_STATEINFO* state, LONG parent_state_id, ZE_STATEINFO* result_state), (handle, state, parent_state_id, result_state))
ZEL_API_ENTRY(int, ZE_state_save_to_base, (ZE_CONNECTION handle, LONG high_state_id, BOOL commit_each_table), (handle, high_state_id, commit_each_table))
ZEL_API_ENTRY(int, ZE_state_get_info_list, (ZE_CONNECTION handle, const CHAR* where_clause, ZE_STATEINFO*** state_list, LONG* count), (handle, where_clause, state_list, count))

// clang-format on
