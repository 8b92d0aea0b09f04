// Public entries of the layer calls, made from their entry list in the one
// form of zelentry.h.
#include "cltrace.h"
#include "zellayerapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zellayerapi_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
