// The public entries of zelconn.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zelconn.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

ZEL_ENTRY(int, ZE_connection_set_concurrency, (ZE_CONNECTION record, LONG policy), (record, policy))
