// Closes the declarations opened by zel_declare_begin.h.
// (No include guard: it is meant to be read more than once.)
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_NAME_ENTRY
ZEL_END_DECLS
