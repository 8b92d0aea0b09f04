// The public calls on state descriptions (client memory only), one line
// each, in the form zelentry.h describes; see zelstate_entries.h. The
// implementations are in clstateinfo.cpp, the public entries in
// clstateinfo_trace.cpp.
// (No include guard: it is meant to be read more than once.)
// clang-format off

ZEL_TRACED_ENTRY(int, ZE_stateinfo_create, ZE_stateinfo_create_API, "ZE_stateinfo_create", (ZE_STATEINFO** state), (state), (ZT_OPAQUE("ZE_STATEINFO", "state", state, "A/"), ZT_NEW(stateinfo, "*state", state, "/av")))
// Copies the whole description, its lineage too, over the target.
ZEL_TRACED_ENTRY(int, ZE_stateinfo_duplicate, ZE_stateinfo_duplicate_API, "ZE_stateinfo_duplicate", (const ZE_STATEINFO* src_state, ZE_STATEINFO* tgt_state), (src_state, tgt_state), (ZT(stateinfo, "src_state", src_state, "V/v"), ZT(stateinfo, "tgt_state", tgt_state, "A/")))
ZEL_TRACED_ENTRY(void, ZE_stateinfo_free, ZE_stateinfo_free_API, "ZE_stateinfo_free", (ZE_STATEINFO* state), (state), (ZT(stateinfo, "state", state, "A/"), ZT_NO_RETURN))
// Frees an array of ZE_stateinfo_get_lineage64.
ZEL_TRACED_ENTRY(void, ZE_stateinfo_free_lineage64, ZE_stateinfo_free_lineage64_API, "ZE_stateinfo_free_lineage", (LONG count, ZE_INT64* lineage), (count, lineage), (ZT(long, "count", &count, "V/"), ZT_OPAQUE("VOID", "lineage", lineage, "A/"), ZT_NO_RETURN))
// A zeroed calendar time while the state is open.
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_closing_time, ZE_stateinfo_get_closing_time_API, "ZE_stateinfo_get_closing_time", (const ZE_STATEINFO* state, struct tm* closing_time), (state, closing_time), (ZT(stateinfo, "state", state, "A/"), ZT_OK(date, "closing_time", closing_time, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_creation_time, ZE_stateinfo_get_creation_time_API, "ZE_stateinfo_get_creation_time", (const ZE_STATEINFO* state, struct tm* created_time), (state, created_time), (ZT(stateinfo, "state", state, "A/"), ZT_OK(date, "created_time", created_time, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_id64, ZE_stateinfo_get_id64_API, "ZE_stateinfo_get_id", (const ZE_STATEINFO* state, ZE_INT64* id), (state, id), (ZT(stateinfo, "state", state, "A/"), ZT_OK(int64, "id", id, "A/v")))
// The ancestors' ids, from the base state up to the parent, in a new array
// (free it with ZE_stateinfo_free_lineage64).
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_lineage64, ZE_stateinfo_get_lineage64_API, "ZE_stateinfo_get_lineage", (const ZE_STATEINFO* state, ZE_INT64** lineage, LONG* count), (state, lineage, count), (ZT(stateinfo, "state", state, "A/"), ZT_OPAQUE("INT64", "lineage", lineage, "A/"), ZT_NEW_OPAQUE("INT64", "*lineage", lineage, "/a"), ZT_OK(long, "count", count, "A/v")))
// owner: room for ZE_STATE_OWNER_LEN units.
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_ownerW, ZE_stateinfo_get_ownerW_API, "ZE_stateinfo_get_owner", (const ZE_STATEINFO* state, WCHAR* owner), (state, owner), (ZT(stateinfo, "state", state, "A/"), ZT_OK(string, "owner", owner, "A/v")))
ZEL_TRACED_ENTRY(int, ZE_stateinfo_get_parent64, ZE_stateinfo_get_parent64_API, "ZE_stateinfo_get_parent", (const ZE_STATEINFO* state, ZE_INT64* parent_id), (state, parent_id), (ZT(stateinfo, "state", state, "A/"), ZT_OK(int64, "parent_id", parent_id, "A/v")))
// 1 while the state is open, 0 once closed, or a negative code.
ZEL_TRACED_ENTRY(int, ZE_stateinfo_is_open, ZE_stateinfo_is_open_API, "ZE_stateinfo_is_open", (const ZE_STATEINFO* state), (state), (ZT(stateinfo, "state", state, "A/")))

// 32-bit ids (-410 for one beyond the 32-bit range) and the narrow owner
// (ZE_STATE_OWNER_LEN bytes, the process's code page)
ZEL_API_ENTRY(void, ZE_stateinfo_free_lineage, (LONG count, LONG* lineage), (count, lineage))
ZEL_API_ENTRY(int, ZE_stateinfo_get_id, (const ZE_STATEINFO* state, LONG* id), (state, id))
ZEL_API_ENTRY(int, ZE_stateinfo_get_lineage, (const ZE_STATEINFO* state, LONG** lineage, LONG* count), (state, lineage, count))
ZEL_API_ENTRY(int, ZE_stateinfo_get_parent, (const ZE_STATEINFO* state, LONG* parent_id), (state, parent_id))
ZEL_API_ENTRY(int, ZE_stateinfo_get_owner, (const ZE_STATEINFO* state, CHAR* owner), (state, owner))

// clang-format on
