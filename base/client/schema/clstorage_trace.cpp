// Public entries of the storage-keyword, extent and layer-grid calls and of
// the transformation records, made from their entry lists in the one form of
// zelentry.h: each writes the call trace around its implementation
// (declared in zelstorage.h and zelxform.h from the same lists).
#include "cltrace.h"
#include "zelstorage.h"
#include "zelxform.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#define ZEL_ENTRY ZEL_SKIP_ENTRY
#include "zelstorage_entries.h"
#include "zelxform_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
#undef ZEL_ENTRY
