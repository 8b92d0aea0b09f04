// Public entries of the registration calls, made from their entry list in
// the one form of zelentry.h (declared in zelregistrationapi.h).
#include "cltrace.h"
#include "zelregistrationapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelregistration_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
