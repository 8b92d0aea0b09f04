// The public calls of history archives, one line each, in the form
// zelentry.h describes (the implementation is the public name with _API
// added): ZEL_TRACED_ENTRY for an entry that writes the call trace around
// its implementation (the trace name drops a final W or 64), ZEL_API_ENTRY
// for a narrow or 32-bit front end over the traced entry, implemented in
// clarchive_narrow.cpp. The public header zel_archive.h declares the public
// entries (C linkage), zelarchiveapi.h also the implementations;
// clarchive.cpp defines the wide implementations and clarchive_trace.cpp
// the public entries.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// Descriptions (client memory only)
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_create, ZE_archiveinfo_create_API, "ZE_archiveinfo_create", (ZE_ARCHIVEINFO* archive), (archive), (ZT_OPAQUE("ZE_ARCHIVEINFO", "archive", archive, "A/"), ZT_NEW(archiveinfo, "*archive", archive, "/av")))
ZEL_TRACED_ENTRY(void, ZE_archiveinfo_free, ZE_archiveinfo_free_API, "ZE_archiveinfo_free", (ZE_ARCHIVEINFO archive), (archive), (ZT(archiveinfo, "archive", archive, "A/"), ZT_NO_RETURN))
// Texts: tables of 1 to 225 characters (buffers of 226 units), column
// names of 1 to 31 (buffers of 32).
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_get_archiving_tableW, ZE_archiveinfo_get_archiving_tableW_API, "ZE_archiveinfo_get_archiving_table", (ZE_ARCHIVEINFO archive, WCHAR* archiving_table), (archive, archiving_table), (ZT(archiveinfo, "archive", archive, "V/"), ZT_OK(string, "archiving_table", archiving_table, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_set_archiving_tableW, ZE_archiveinfo_set_archiving_tableW_API, "ZE_archiveinfo_set_archiving_table", (ZE_ARCHIVEINFO archive, const WCHAR* archiving_table), (archive, archiving_table), (ZT(archiveinfo, "archive", archive, "A/v"), ZT(string, "archiving_table", archiving_table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_get_date_columnsW, ZE_archiveinfo_get_date_columnsW_API, "ZE_archiveinfo_get_date_columns", (ZE_ARCHIVEINFO archive, WCHAR* from_date_name, WCHAR* to_date_name), (archive, from_date_name, to_date_name), (ZT(archiveinfo, "archive", archive, "V/"), ZT_OK(string, "from_date_name", from_date_name, "A/v"), ZT_OK(string, "to_date_name", to_date_name, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_set_date_columnsW, ZE_archiveinfo_set_date_columnsW_API, "ZE_archiveinfo_set_date_columns", (ZE_ARCHIVEINFO archive, const WCHAR* from_date_name, const WCHAR* to_date_name), (archive, from_date_name, to_date_name), (ZT(archiveinfo, "archive", archive, "A/v"), ZT(string, "from_date_name", from_date_name, "V/"), ZT(string, "to_date_name", to_date_name, "V/")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_get_history_tableW, ZE_archiveinfo_get_history_tableW_API, "ZE_archiveinfo_get_history_table", (ZE_ARCHIVEINFO archive, WCHAR* history_table), (archive, history_table), (ZT(archiveinfo, "archive", archive, "A/"), ZT_OK(string, "history_table", history_table, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_set_history_tableW, ZE_archiveinfo_set_history_tableW_API, "ZE_archiveinfo_set_history_table", (ZE_ARCHIVEINFO archive, const WCHAR* history_table), (archive, history_table), (ZT(archiveinfo, "archive", archive, "V/v"), ZT(string, "history_table", history_table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_get_rowid_columnW, ZE_archiveinfo_get_rowid_columnW_API, "ZE_archiveinfo_get_rowid_column", (ZE_ARCHIVEINFO archive, WCHAR* rowid_column), (archive, rowid_column), (ZT(archiveinfo, "archive", archive, "A/"), ZT_OK(string, "rowid_column", rowid_column, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_set_rowid_columnW, ZE_archiveinfo_set_rowid_columnW_API, "ZE_archiveinfo_set_rowid_column", (ZE_ARCHIVEINFO archive, const WCHAR* rowid_column), (archive, rowid_column), (ZT(archiveinfo, "archive", archive, "A/v"), ZT(string, "rowid_column", rowid_column, "V/")))
// The start time as local calendar time (seconds since 1970 inside).
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_get_start_time, ZE_archiveinfo_get_start_time_API, "ZE_archiveinfo_get_start_time", (ZE_ARCHIVEINFO archive, struct tm* start_time), (archive, start_time), (ZT(archiveinfo, "archive", archive, "A/"), ZT_OK(date, "start_time", start_time, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archiveinfo_set_start_time, ZE_archiveinfo_set_start_time_API, "ZE_archiveinfo_set_start_time", (ZE_ARCHIVEINFO archive, const struct tm* start_time), (archive, start_time), (ZT(archiveinfo, "archive", archive, "A/v"), ZT(date, "start_time", start_time, "V/")))

// Archives on the server (servers of release 92004 and later).
ZEL_TRACED_ENTRY(int, ZE_archive_create, ZE_archive_create_API, "ZE_archive_create", (ZE_CONNECTION handle, ZE_ARCHIVEINFO archive), (handle, archive), (ZT(connection, "handle", handle, "A/"), ZT(archiveinfo, "archive", archive, "V/")))
ZEL_TRACED_ENTRY(int, ZE_archive_deleteW, ZE_archive_deleteW_API, "ZE_archive_delete", (ZE_CONNECTION handle, const WCHAR* archiving_table), (handle, archiving_table), (ZT(connection, "handle", handle, "A/"), ZT(string, "archiving_table", archiving_table, "V/")))
ZEL_TRACED_ENTRY(int, ZE_archive_get_info_by_archiving_tableW, ZE_archive_get_info_by_archiving_tableW_API, "ZE_archive_get_info_by_archiving_table", (ZE_CONNECTION handle, const WCHAR* archiving_table, ZE_ARCHIVEINFO archive), (handle, archiving_table, archive), (ZT(connection, "handle", handle, "A/"), ZT(string, "archiving_table", archiving_table, "V/"), ZT_OK(archiveinfo, "archive", archive, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_archive_get_info_by_history_tableW, ZE_archive_get_info_by_history_tableW_API, "ZE_archive_get_info_by_history_table", (ZE_CONNECTION handle, const WCHAR* history_table, ZE_ARCHIVEINFO archive), (handle, history_table, archive), (ZT(connection, "handle", handle, "A/"), ZT(string, "history_table", history_table, "V/"), ZT_OK(archiveinfo, "archive", archive, "A/v")))
// Archives the archiving tables changed in the states after low_state_id
// up to high_state_id; the archiving time as local calendar time.
ZEL_TRACED_ENTRY(int, ZE_state_archive_tables64, ZE_state_archive_tables64_API, "ZE_state_archive_tables", (ZE_CONNECTION handle, ZE_INT64 low_state_id, ZE_INT64 high_state_id, struct tm* archive_time), (handle, low_state_id, high_state_id, archive_time), (ZT(connection, "handle", handle, "A/"), ZT(int64, "low_state_id", &low_state_id, "V/"), ZT(int64, "high_state_id", &high_state_id, "V/"), ZT_OK(date, "archive_time", archive_time, "A/v")))

// Narrow and 32-bit front ends (untraced; the traced entry they call traces).
ZEL_API_ENTRY(int, ZE_state_archive_tables, (ZE_CONNECTION handle, LONG low_state_id, LONG high_state_id, struct tm* archive_time), (handle, low_state_id, high_state_id, archive_time))
ZEL_API_ENTRY(int, ZE_archive_delete, (ZE_CONNECTION handle, const CHAR* archiving_table), (handle, archiving_table))
ZEL_API_ENTRY(int, ZE_archive_get_info_by_archiving_table, (ZE_CONNECTION handle, const CHAR* archiving_table, ZE_ARCHIVEINFO archive), (handle, archiving_table, archive))
ZEL_API_ENTRY(int, ZE_archive_get_info_by_history_table, (ZE_CONNECTION handle, const CHAR* history_table, ZE_ARCHIVEINFO archive), (handle, history_table, archive))
ZEL_API_ENTRY(int, ZE_archiveinfo_get_archiving_table, (ZE_ARCHIVEINFO archive, CHAR* archiving_table), (archive, archiving_table))
ZEL_API_ENTRY(int, ZE_archiveinfo_set_archiving_table, (ZE_ARCHIVEINFO archive, const CHAR* archiving_table), (archive, archiving_table))
ZEL_API_ENTRY(int, ZE_archiveinfo_get_history_table, (ZE_ARCHIVEINFO archive, CHAR* history_table), (archive, history_table))
ZEL_API_ENTRY(int, ZE_archiveinfo_set_history_table, (ZE_ARCHIVEINFO archive, const CHAR* history_table), (archive, history_table))
ZEL_API_ENTRY(int, ZE_archiveinfo_get_date_columns, (ZE_ARCHIVEINFO archive, CHAR* from_date_name, CHAR* to_date_name), (archive, from_date_name, to_date_name))
ZEL_API_ENTRY(int, ZE_archiveinfo_set_date_columns, (ZE_ARCHIVEINFO archive, const CHAR* from_date_name, const CHAR* to_date_name), (archive, from_date_name, to_date_name))
ZEL_API_ENTRY(int, ZE_archiveinfo_get_rowid_column, (ZE_ARCHIVEINFO archive, CHAR* rowid_column), (archive, rowid_column))
ZEL_API_ENTRY(int, ZE_archiveinfo_set_rowid_column, (ZE_ARCHIVEINFO archive, const CHAR* rowid_column), (archive, rowid_column))
