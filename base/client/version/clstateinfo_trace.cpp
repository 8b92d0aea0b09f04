// Public entries of the state description calls, made from their entry list
// in the one form of zelentry.h: the traced ones write the call trace around
// their implementation, the 32-bit and narrow ones pass to theirs (declared
// in zelversionapi.h from the same list).
#include "clversion_trace.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelstateinfo_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
