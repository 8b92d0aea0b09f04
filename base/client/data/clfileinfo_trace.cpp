// Public entries of the flat-file calls, made from their entry list in the
// one form of zelentry.h: the wide ones write the call trace around their
// implementation, the narrow ones pass to theirs (declared in
// zelfileapi.h from the same list).
#include "cltrace.h"
#include "zelfileapi.h"
#include "zelstream_int.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelfile_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
