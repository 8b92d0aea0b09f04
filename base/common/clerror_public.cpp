// Public entries of the error calls, made from their entry list in the one
// form of zelentry.h.
#include "zelerror.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#include "zelerror_entries.h"
#undef ZEL_API_ENTRY
