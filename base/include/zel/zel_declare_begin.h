// Opens the declarations of a public header's entries: include this, the
// area's entry lists, then zel_declare_end.h. Every form of a list declares
// the exported public entry alone, with C linkage.
// (No include guard: it is meant to be read more than once.)
ZEL_BEGIN_DECLS
#define ZEL_ENTRY ZEL_PUBLIC_ENTRY
#define ZEL_API_ENTRY ZEL_PUBLIC_ENTRY
#define ZEL_TRACED_ENTRY ZEL_PUBLIC_TRACED_ENTRY
#define ZEL_NAME_ENTRY ZEL_PUBLIC_NAME_ENTRY
