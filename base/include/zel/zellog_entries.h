// The public log-file calls, one line each, in the form zelentry.h
// describes (the implementation is the public name with _API added):
// ZEL_TRACED_ENTRY for an entry that writes the call trace around its
// implementation (the trace name drops a final W), ZEL_API_ENTRY for a
// narrow front end, implemented in cllog_narrow.cpp over the traced wide
// entry. The public header zel_log.h declares the public entries (C
// linkage), zellogapi.h also the implementations; cllog.cpp defines the
// wide implementations and cllog_trace.cpp the public entries: define the
// macros, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Log files by name and descriptor
ZEL_TRACED_ENTRY(int, ZE_log_openW, ZE_log_openW_API, "ZE_log_open", (ZE_CONNECTION handle, const WCHAR* lfname, WCHAR* table, LONG mode, LONG type, ZE_LOG* fd_ptr), (handle, lfname, table, mode, type, fd_ptr), (ZT(connection, "handle", handle, "A/"), ZT(string, "lfname", lfname, "V/"), ZT(present_string, "table", mode == 1 || mode == 3 ? table : nullptr, "V/"), ZT_OK(present_string, "table", mode >= 1 && mode <= 3 ? table : nullptr, "/v"), ZT(long, "mode", &mode, "V/"), ZT(long, "type", &type, "V/"), ZT_OK(log, "fd_ptr", fd_ptr, "A/v")))
ZEL_API_ENTRY(int, ZE_log_open, (ZE_CONNECTION handle, const CHAR* lfname, CHAR* table, LONG mode, LONG type, ZE_LOG* fd_ptr), (handle, lfname, table, mode, type, fd_ptr))
ZEL_TRACED_ENTRY(int, ZE_log_close, ZE_log_close_API, "ZE_log_close", (ZE_CONNECTION handle, ZE_LOG fdes), (handle, fdes), (ZT(connection, "handle", handle, "A/"), ZT(log, "fdes", &fdes, "V/")))
ZEL_TRACED_ENTRY(int, ZE_log_deleteW, ZE_log_deleteW_API, "ZE_log_delete", (ZE_CONNECTION handle, const WCHAR* lfname), (handle, lfname), (ZT(connection, "handle", handle, "A/"), ZT(string, "lfname", lfname, "V/")))
ZEL_API_ENTRY(int, ZE_log_delete, (ZE_CONNECTION handle, const CHAR* lfname), (handle, lfname))
ZEL_TRACED_ENTRY(int, ZE_log_add_id, ZE_log_add_id_API, "ZE_log_add_id", (ZE_CONNECTION handle, ZE_LOG fdes, LONG fid), (handle, fdes, fid), (ZT(connection, "handle", handle, "A/"), ZT(log, "fdes", &fdes, "V/"), ZT(long, "fid", &fid, "V/")))
ZEL_TRACED_ENTRY(int, ZE_log_add_id_list, ZE_log_add_id_list_API, "ZE_log_add_id_list", (ZE_CONNECTION handle, ZE_LOG fdes, LONG num_ids, const LONG* idbuf), (handle, fdes, num_ids, idbuf), (ZT(connection, "handle", handle, "A/"), ZT(log, "fdes", &fdes, "V/"), ZT_IDS("num_ids", num_ids, "idbuf", "idbuf[%d]", idbuf)))
ZEL_TRACED_ENTRY(int, ZE_log_delete_id_list, ZE_log_delete_id_list_API, "ZE_log_delete_id_list", (ZE_CONNECTION handle, ZE_LOG fdes, LONG num_ids, const LONG* idbuf), (handle, fdes, num_ids, idbuf), (ZT(connection, "handle", handle, "A/"), ZT(log, "fdes", &fdes, "V/"), ZT_IDS("num_ids", num_ids, "idbuf", "idbuf[%d]", idbuf)))
ZEL_TRACED_ENTRY(int, ZE_log_sortW, ZE_log_sortW_API, "ZE_log_sort", (ZE_CONNECTION handle, const WCHAR* lfname), (handle, lfname), (ZT(connection, "handle", handle, "A/"), ZT(string, "lfname", lfname, "V/")))
ZEL_API_ENTRY(int, ZE_log_sort, (ZE_CONNECTION handle, const CHAR* lfname), (handle, lfname))
ZEL_TRACED_ENTRY(int, ZE_log_count, ZE_log_count_API, "ZE_log_count", (ZE_CONNECTION handle, ZE_LOG fdes), (handle, fdes), (ZT(connection, "handle", handle, "A/"), ZT(log, "fdes", &fdes, "V/")))
ZEL_TRACED_ENTRY(int, ZE_log_set_typeW, ZE_log_set_typeW_API, "ZE_log_set_type", (ZE_CONNECTION handle, const WCHAR* logfile, LONG type), (handle, logfile, type), (ZT(connection, "handle", handle, "A/"), ZT(string, "logfile", logfile, "V/"), ZT(long, "type", &type, "V/")))
ZEL_API_ENTRY(int, ZE_log_set_type, (ZE_CONNECTION handle, const CHAR* logfile, LONG type), (handle, logfile, type))
ZEL_TRACED_ENTRY(int, ZE_log_combineW, ZE_log_combineW_API, "ZE_log_combine", (ZE_CONNECTION handle, const WCHAR* logfile1, const WCHAR* logfile2, const WCHAR* logfile12, LONG operation), (handle, logfile1, logfile2, logfile12, operation), (ZT(connection, "handle", handle, "A/"), ZT(string, "logfile1", logfile1, "V/"), ZT(string, "logfile2", logfile2, "V/"), ZT(string, "logfile12", logfile12, "V/"), ZT(long, "operation", &operation, "V/")))
ZEL_API_ENTRY(int, ZE_log_combine, (ZE_CONNECTION handle, const CHAR* logfile1, const CHAR* logfile2, const CHAR* logfile12, LONG operation), (handle, logfile1, logfile2, logfile12, operation))
ZEL_TRACED_ENTRY(int, ZE_log_copyW, ZE_log_copyW_API, "ZE_log_copy", (ZE_CONNECTION handle, const WCHAR* oldlogfile, const WCHAR* newlogfile), (handle, oldlogfile, newlogfile), (ZT(connection, "handle", handle, "A/"), ZT(string, "oldlogfile", oldlogfile, "V/"), ZT(string, "newlogfile", newlogfile, "V/")))
ZEL_API_ENTRY(int, ZE_log_copy, (ZE_CONNECTION handle, const CHAR* oldlogfile, const CHAR* newlogfile), (handle, oldlogfile, newlogfile))
ZEL_TRACED_ENTRY(int, ZE_log_make_nameW, ZE_log_make_nameW_API, "ZE_log_make_name", (ZE_CONNECTION handle, WCHAR* logfile), (handle, logfile), (ZT(connection, "handle", handle, "A/"), ZT_OK(string, "logfile", logfile, "A/v")))
ZEL_API_ENTRY(int, ZE_log_make_name, (ZE_CONNECTION handle, CHAR* logfile), (handle, logfile))

// Log files by description
ZEL_TRACED_ENTRY(int, ZE_log_open_log, ZE_log_open_log_API, "ZE_log_open_log", (ZE_CONNECTION connection, ZE_LOGINFO loginfo, LONG mode, ZE_LOG* log), (connection, loginfo, mode, log), (ZT(connection, "connection", connection, "A/"), ZT(logfile, "loginfo", loginfo, "V/"), ZT(long, "mode", &mode, "V/"), ZT_OK(log, "log", log, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_log_get_by_nameW, ZE_log_get_by_nameW_API, "ZE_log_get_by_name", (ZE_CONNECTION connection, const WCHAR* logfile_name, ZE_LOGINFO loginfo), (connection, logfile_name, loginfo), (ZT(connection, "connection", connection, "A/"), ZT(string, "logfile_name", logfile_name, "V/"), ZT_OK(logfile, "loginfo", loginfo, "A/v")))
ZEL_API_ENTRY(int, ZE_log_get_by_name, (ZE_CONNECTION connection, const CHAR* logfile_name, ZE_LOGINFO loginfo), (connection, logfile_name, loginfo))
ZEL_TRACED_ENTRY(int, ZE_log_get_by_ownerW, ZE_log_get_by_ownerW_API, "ZE_log_get_by_owner", (ZE_CONNECTION connection, const WCHAR* owner, ZE_LOGINFO** loginfo_list_addr, LONG* count_addr), (connection, owner, loginfo_list_addr, count_addr), (ZT(connection, "connection", connection, "A/"), ZT(string, "owner", owner, "V/"), ZT_OPAQUE("ZE_LOGINFO*", "loginfo_list_addr", loginfo_list_addr, "A/"), ZT(long, "count_addr", count_addr, "A/v"), ZT_EACH(logfile, "loginfo[%d]", ZES_trace_out_count(count_addr, loginfo_list_addr), (*loginfo_list_addr)[zt_i], "/v")))
ZEL_API_ENTRY(int, ZE_log_get_by_owner, (ZE_CONNECTION connection, const CHAR* owner, ZE_LOGINFO** loginfo_list_addr, LONG* count_addr), (connection, owner, loginfo_list_addr, count_addr))
ZEL_TRACED_ENTRY(int, ZE_log_get_by_tableW, ZE_log_get_by_tableW_API, "ZE_log_get_by_table", (ZE_CONNECTION connection, const WCHAR* log_owner, const WCHAR* table, ZE_LOGINFO** loginfo_list_addr, LONG* count_addr), (connection, log_owner, table, loginfo_list_addr, count_addr), (ZT(connection, "connection", connection, "A/"), ZT(string, "log_owner", log_owner, "V/"), ZT(string, "table", table, "V/"), ZT_OPAQUE("ZE_LOGINFO*", "loginfo_list_addr", loginfo_list_addr, "A/"), ZT(long, "count_addr", count_addr, "A/v"), ZT_EACH(logfile, "loginfo[%d]", ZES_trace_out_count(count_addr, loginfo_list_addr), (*loginfo_list_addr)[zt_i], "/v")))
ZEL_API_ENTRY(int, ZE_log_get_by_table, (ZE_CONNECTION connection, const CHAR* log_owner, const CHAR* table, ZE_LOGINFO** loginfo_list_addr, LONG* count_addr), (connection, log_owner, table, loginfo_list_addr, count_addr))
ZEL_TRACED_ENTRY(int, ZE_log_get_open_log_info, ZE_log_get_open_log_info_API, "ZE_log_get_open_log_info", (ZE_CONNECTION connection, ZE_LOG log, ZE_LOGINFO loginfo), (connection, log, loginfo), (ZT(connection, "connection", connection, "A/"), ZT(log, "log", &log, "V/"), ZT_OK(logfile, "loginfo", loginfo, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_log_create, ZE_log_create_API, "ZE_log_create", (ZE_CONNECTION connection, ZE_LOGINFO loginfo), (connection, loginfo), (ZT(connection, "connection", connection, "A/"), ZT_OK(logfile, "loginfo", loginfo, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_log_alter, ZE_log_alter_API, "ZE_log_alter", (ZE_CONNECTION connection, ZE_LOGINFO loginfo), (connection, loginfo), (ZT(connection, "connection", connection, "A/"), ZT(logfile, "loginfo", loginfo, "V/")))
ZEL_TRACED_ENTRY(int, ZE_log_count_ids, ZE_log_count_ids_API, "ZE_log_count_ids", (ZE_CONNECTION connection, ZE_LOGINFO loginfo), (connection, loginfo), (ZT(connection, "connection", connection, "A/"), ZT(logfile, "loginfo", loginfo, "V/")))
ZEL_TRACED_ENTRY(int, ZE_log_get_id_list, ZE_log_get_id_list_API, "ZE_log_get_id_list", (ZE_CONNECTION connection, ZE_LOG log, LONG max_num_ids, LONG* num_ids, LONG* idbuf), (connection, log, max_num_ids, num_ids, idbuf), (ZT(connection, "connection", connection, "A/"), ZT(log, "log", &log, "V/"), ZT(long, "max_num_ids", &max_num_ids, "V/"), ZT(long, "num_ids", num_ids, "A/v"), ZT(long, "idbuf", idbuf, "A/A"), ZT_DO("/v", { char zt_room[64]; for (LONG zt_i = 0; num_ids != nullptr && idbuf != nullptr && zt_i < *num_ids; ++zt_i) ZES_apitrace_long(ZES_trace_element_label(zt_room, sizeof zt_room, "idbuf[%d]", zt_i), &idbuf[zt_i], zt_io); }), ZT_RETURN_FIRST))
ZEL_TRACED_ENTRY(int, ZE_log_grant_accessW, ZE_log_grant_accessW_API, "ZE_log_grant_access", (ZE_CONNECTION connection, const WCHAR* logfiles_owner, const WCHAR* dbms_user), (connection, logfiles_owner, dbms_user), (ZT(connection, "connection", connection, "A/"), ZT(string, "logfiles_owner", logfiles_owner, "V/"), ZT(string, "dbms_user", dbms_user, "V/")))
ZEL_API_ENTRY(int, ZE_log_grant_access, (ZE_CONNECTION connection, const CHAR* logfiles_owner, const CHAR* dbms_user), (connection, logfiles_owner, dbms_user))
ZEL_TRACED_ENTRY(int, ZE_log_revoke_accessW, ZE_log_revoke_accessW_API, "ZE_log_revoke_access", (ZE_CONNECTION connection, const WCHAR* logfiles_owner, const WCHAR* dbms_user), (connection, logfiles_owner, dbms_user), (ZT(connection, "connection", connection, "A/"), ZT(string, "logfiles_owner", logfiles_owner, "V/"), ZT(string, "dbms_user", dbms_user, "V/")))
ZEL_API_ENTRY(int, ZE_log_revoke_access, (ZE_CONNECTION connection, const CHAR* logfiles_owner, const CHAR* dbms_user), (connection, logfiles_owner, dbms_user))

// Keyset tables
ZEL_TRACED_ENTRY(int, ZE_keysettable_createW, ZE_keysettable_createW_API, "ZE_keysettable_create", (ZE_CONNECTION connection, WCHAR* table), (connection, table), (ZT(connection, "connection", connection, "A/"), ZT_OK(string, "table", table, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_keysettable_removeW, ZE_keysettable_removeW_API, "ZE_keysettable_remove", (ZE_CONNECTION connection, const WCHAR* table), (connection, table), (ZT(connection, "connection", connection, "A/"), ZT(string, "table", table, "V/")))
// table holds 226 bytes in the connection's code page.
ZEL_API_ENTRY(int, ZE_keysettable_create, (ZE_CONNECTION connection, CHAR* table), (connection, table))
ZEL_API_ENTRY(int, ZE_keysettable_remove, (ZE_CONNECTION connection, const CHAR* table), (connection, table))
ZEL_TRACED_ENTRY(int, ZE_keysettable_get_keyset_id, ZE_keysettable_get_keyset_id_API, "ZE_keysettable_get_keyset_id", (ZE_CONNECTION connection, LONG* keyset_id), (connection, keyset_id), (ZT(connection, "connection", connection, "A/"), ZT_OK(long, "keyset_id", keyset_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_keysettable_delete_keyset, ZE_keysettable_delete_keyset_API, "ZE_keysettable_delete_keyset", (ZE_CONNECTION connection, LONG keyset_id), (connection, keyset_id), (ZT(connection, "connection", connection, "A/"), ZT(long, "keyset_id", &keyset_id, "V/")))

// clang-format on
