// Public entries of the query descriptions and their select, from and where
// parts, of the log-file and locator descriptions, made from their entry
// list in the one form of zelentry.h: each writes the call trace around its
// implementation or passes its arguments unchanged to it (declared in
// zeldataapi.h from the same list).
#include "cltrace.h"
#include "zeldataapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zeldataapi_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
