// Public entries of the query descriptions and their select, from and where
// parts, made from their entry list in the one form of zelentry.h: each
// writes the call trace around its implementation (declared in
// zeldataapi.h from the same list).
#include "cltrace.h"
#include "zeldataapi.h"

#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zeldataapi_entries.h"
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
