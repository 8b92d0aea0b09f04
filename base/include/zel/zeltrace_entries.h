// The public entries of the call trace's switches, one line each, in the
// form zelentry.h describes, implemented under their public names. The
// public header zel_trace.h declares them from this list (C linkage),
// exported from the library; the exported-symbol test of the library reads
// the same list. They are never traced themselves.
// (No include guard: it is meant to be read more than once.)

// Switches the trace on into a new numbered file at location (a directory
// with a trailing '/', or a directory and a base name) with the mode
// letters C, V, M, H, F (null: C, V, H and F): 0, -215 when it is on
// already, -79 when the file cannot be created, -1, -13.
ZEL_ENTRY(int, ZE_trace_on, (const CHAR* location, const CHAR* mode), (location, mode))
ZEL_ENTRY(int, ZE_trace_onW, (const WCHAR* location, const WCHAR* mode), (location, mode))
// Switches the trace off and closes its file: 0, -216 when it is off.
ZEL_ENTRY(int, ZE_trace_off, (), ())
