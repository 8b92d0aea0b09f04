// The public calls on the records of a state tree's compression (client
// memory, filled by ZE_state_tree_get_compress_info), one line each, in the
// form zelentry.h describes; see zelstate_entries.h. The implementations
// are in clstatecompinfo.cpp, the public entries in
// clstatecompinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_create, ZE_statecompressinfo_create_API, "ZE_statecompressinfo_create", (ZE_STATECOMPRESSINFO** compressinfo), (compressinfo), (ZT_OPAQUE("ZE_STATECOMPRESSINFOINFO", "compressinfo", compressinfo, "A/"), ZT_NEW(statecompress_info, "*compressinfo", compressinfo, "/av")))
ZEL_TRACED_ENTRY(void, ZE_statecompressinfo_free, ZE_statecompressinfo_free_API, "ZE_statecompressinfo_free", (ZE_STATECOMPRESSINFO* compressinfo), (compressinfo), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_NO_RETURN))
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_duplicate, ZE_statecompressinfo_duplicate_API, "ZE_statecompressinfo_duplicate", (const ZE_STATECOMPRESSINFO* src_compressinfo, ZE_STATECOMPRESSINFO* tgt_compressinfo), (src_compressinfo, tgt_compressinfo), (ZT(statecompress_info, "src_compressinfo", src_compressinfo, "V/v"), ZT(statecompress_info, "tgt_compressinfo", tgt_compressinfo, "A/")))
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_get_zel_id, ZE_statecompressinfo_get_zel_id_API, "ZE_statecompressinfo_get_zel_id", (const ZE_STATECOMPRESSINFO* compressinfo, ZE_INT64* zel_id), (compressinfo, zel_id), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_OK(int64, "zel_id", zel_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_get_server_id, ZE_statecompressinfo_get_server_id_API, "ZE_statecompressinfo_get_server_id", (const ZE_STATECOMPRESSINFO* compressinfo, ZE_INT64* server_id), (compressinfo, server_id), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_OK(int64, "server_id", server_id, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_get_state_counts, ZE_statecompressinfo_get_state_counts_API, "ZE_statecompressinfo_get_state_counts", (const ZE_STATECOMPRESSINFO* compressinfo, ZE_INT64* start_count, ZE_INT64* end_count), (compressinfo, start_count, end_count), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_OK(int64, "start_count", start_count, "A/v"), ZT_OK(int64, "end_count", end_count, "A/v")))
// status: room for ZE_STATECOMPRESS_STATUS_LEN units.
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_get_statusW, ZE_statecompressinfo_get_statusW_API, "ZE_statecompressinfo_get_status", (const ZE_STATECOMPRESSINFO* compressinfo, WCHAR* status), (compressinfo, status), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_OK(string, "status", status, "A/v")))
// A time of 0 or less is a zeroed calendar time.
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_get_times, ZE_statecompressinfo_get_times_API, "ZE_statecompressinfo_get_times", (const ZE_STATECOMPRESSINFO* compressinfo, struct tm* start_time, struct tm* end_time), (compressinfo, start_time, end_time), (ZT(statecompress_info, "compressinfo", compressinfo, "A/"), ZT_OK(date, "start_time", start_time, "A/v"), ZT_OK(date, "end_time", end_time, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_statecompressinfo_used_direct_connect, ZE_statecompressinfo_used_direct_connect_API, "ZE_statecompressinfo_used_direct_connect", (const ZE_STATECOMPRESSINFO* compressinfo), (compressinfo), (ZT(statecompress_info, "compressinfo", compressinfo, "A/")))

// The narrow status (ZE_STATECOMPRESS_STATUS_LEN bytes, the process's code
// page)
ZEL_API_ENTRY(int, ZE_statecompressinfo_get_status, (const ZE_STATECOMPRESSINFO* compressinfo, CHAR* status), (compressinfo, status))

// clang-format on
