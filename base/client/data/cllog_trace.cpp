// Public entries of the log-file calls, made from their entry list in the
// one form of zelentry.h: each writes the call trace around its
// implementation (declared in zellogapi.h from the same list).
#include "cltrace.h"
#include "zellogapi.h"

#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zellog_entries.h"
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
