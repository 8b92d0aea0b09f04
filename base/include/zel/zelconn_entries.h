// The public entries of the connection concurrency policy, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for an entry whose public form writes the call
// trace around its implementation, ZEL_API_ENTRY for one passing to its
// implementation (name with _API added); both public forms are made in
// clconn_public.cpp. The public header zel_conn.h declares the public entries
// from this list (C linkage), zelconn.h also the implementations; the
// library exports exactly these names, and its exported-symbol test reads
// the same list. Define the forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_connection_set_concurrency, ZE_connection_set_concurrency_API,
                 "ZE_connection_set_concurrency", (ZE_CONNECTION record, LONG policy),
                 (record, policy),
                 (ZT(connection, "handle", record, "A/"), ZT(long, "policy", &policy, "V/")))
