// The public entries of shapes, annotations and CAD data: each passes its
// arguments unchanged to the implementation of the same name with _API added
// (declared in zelshapeapi.h from the same list).
#pragma once

#include "zelentry.h"

#define ZEL_API_ENTRY ZEL_DECLARE_ENTRY
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows)                              \
    ZEL_DECLARE_ENTRY(type, name, params, args)
#include "zelshape_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY
