// The public entries of zelconn.h, one line each, in the form zelentry.h
// describes: ZEL_API_ENTRY for an entry implemented under its name with _API
// added (its public entry made in clconn_public.cpp), ZEL_ENTRY for one
// implemented under its public name. zelconn.h declares them from this list,
// exported from the library; the exported-symbol test of the library reads
// the same list. Define ZEL_API_ENTRY and ZEL_ENTRY, include this file,
// undefine them.
// (No include guard: it is meant to be read more than once.)

ZEL_TRACED_ENTRY(int, ZE_connection_set_concurrency, ZE_connection_set_concurrency_API,
                 "ZE_connection_set_concurrency", (ZE_CONNECTION record, LONG policy),
                 (record, policy),
                 (ZT(connection, "handle", record, "A/"), ZT(long, "policy", &policy, "V/")))
