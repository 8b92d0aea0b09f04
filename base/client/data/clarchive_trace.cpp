// Public entries of the archive calls, made from their entry list in the
// one form of zelentry.h: the wide ones write the call trace around their
// implementation, the narrow ones pass to theirs (declared in
// zelarchiveapi.h from the same list).
#include "cltrace.h"
#include "zelarchiveapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelarchive_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
