// Public entries over the shape, annotation and CAD implementations, made
// from their entry list in the one form of zelentry.h: each passes its
// arguments unchanged to the implementation with _API added.
#include "cltrace.h"
#include "zelshapeapi.h"

#define ZEL_API_ENTRY ZEL_DEFINE_API_ENTRY
#define ZEL_TRACED_ENTRY ZEL_DEFINE_TRACED_ENTRY
#include "zelshape_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
