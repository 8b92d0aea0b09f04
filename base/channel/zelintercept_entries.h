// The public entries of zelintercept.h, one line each:
//   ZEL_ENTRY(result type, public name, (parameters), (arguments))
// zelintercept.h declares them from this list, exported from the library; the
// exported-symbol test of the library reads the same list. Define
// ZEL_ENTRY, include this file, undefine it.
// (No include guard: it is meant to be read more than once.)

// Prints a hex listing of at most max bytes ("BufferInfo", "BufferInHex").
ZEL_ENTRY(void, ZE_list_hex_buffer,
          (FILE * f, const void* bytes, long count, long max, const char* indent),
          (f, bytes, count, max, indent))
