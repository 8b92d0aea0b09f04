// Public entries of coordinate references, spatial references, the point
// snapping table and the shape search table, made from their entry lists in
// the one form of zelentry.h.
#include "cltrace.h"
#include "zelcoordref.h"
#include "zelsref.h"
#include "zelstable.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelcoordref_entries.h"
#include "zelsref_entries.h"
#include "zelstable_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
