// Public entries of the spatial references, made from their entry list in
// the one form of zelentry.h: each writes the call trace around its
// implementation (declared in zelsref.h from the same list).
#include "cltrace.h"
#include "zelsref.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelsref_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
