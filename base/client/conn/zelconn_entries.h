// The public entries of zelconn.h, one line each, in the form zelentry.h
// describes: ZEL_TRACED_ENTRY for a traced entry over its implementation
// (its public entry made in clconn_public.cpp), ZEL_API_ENTRY and ZEL_ENTRY
// as zelentry.h says. zelconn.h declares them from this list, exported from
// the library; the exported-symbol test of the library reads the same list.
// Define the three forms, include this file, undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_connection_set_concurrency, ZE_connection_set_concurrency_API,
                 "ZE_connection_set_concurrency", (ZE_CONNECTION record, LONG policy),
                 (record, policy),
                 (ZT(connection, "handle", record, "A/"), ZT(long, "policy", &policy, "V/")))
