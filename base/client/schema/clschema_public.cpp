// Public entries of the schema and administration calls, made from their
// entry list in the one form of zelentry.h: each writes the call trace
// around its implementation or passes its arguments unchanged to it (the
// implementations declared in zelschemaapi.h from the same list).
#include "cltrace.h"
#include "zelschemaapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelschemaapi_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
