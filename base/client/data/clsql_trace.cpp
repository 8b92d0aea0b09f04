// Public entries of the streams, queries, fetches and edits, made from their
// entry list in the one form of zelentry.h: each writes the call trace
// around its implementation (declared in zelstreamapi.h from the same list).
#include "cltrace.h"
#include "zelstream_int.h"

#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_API_ENTRY ZEL_SKIP_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelstream_entries.h"
#undef ZEL_TRACED_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_ENTRY
