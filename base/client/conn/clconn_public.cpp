// Public entries of the connection calls, made from their entry lists in the one form of
// zelentry.h.
#include "zelconninfo.h"
#include "zelcreate.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelconn_entries.h"
#include "zelconninfo_entries.h"
#include "zelcreate_entries.h"
#undef ZEL_ENTRY
#undef ZEL_API_ENTRY
