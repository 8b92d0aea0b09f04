// Public entries of the error calls, made from their entry list in the one
// form of zelentry.h.
#include "zelerror.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelerror_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
