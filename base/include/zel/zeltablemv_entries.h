// The public table call over the state tree, one line each, in the form
// zelentry.h describes: the states in which a multiversion table was
// edited. zel_table_mv.h declares the public entries (C linkage),
// zeltablemv.h also the implementations; cltable_mvedit.cpp defines both.
// (No include guard: it is meant to be read more than once.)
// clang-format off

// The list of the states that modified the table; free it with
// ZE_state_free_info_list. count is 0 until the list is read.
ZEL_TRACED_ENTRY(int, ZE_table_get_mvedit_statesW, ZE_table_get_mvedit_statesW_API, "ZE_table_get_mvedit_states", (ZE_CONNECTION handle, const WCHAR* table, ZE_STATEINFO*** state_list, LONG* count), (handle, table, state_list, count), (ZT(connection, "handle", handle, "A/"), ZT(string, "table", table, "V/"), ZT_OPAQUE("ZE_STATEINFO", "state_list", state_list, "/a"), ZT(long, "count", count, "/a")))
ZEL_API_ENTRY(int, ZE_table_get_mvedit_states, (ZE_CONNECTION handle, const CHAR* table, ZE_STATEINFO*** state_list, LONG* count), (handle, table, state_list, count))
