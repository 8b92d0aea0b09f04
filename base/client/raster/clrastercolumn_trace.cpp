// Public entries of the calls of zelrastercolumn_entries.h, made from the list in
// the one form of zelentry.h: the traced ones write the call trace around
// their implementation, the narrow ones pass to theirs.
#include "cltrace.h"
#include "zelrasterapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelrastercolumn_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
