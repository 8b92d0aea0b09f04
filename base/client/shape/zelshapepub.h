// The public entries of shapes, annotations and CAD data: each passes its
// arguments unchanged to the implementation of the same name with _API added
// (declared in zelshapeapi.h from the same list).
#pragma once

#define ZES_SHAPE_ENTRY(type, name, params, args) ZEL_PUBLIC type name params;
#include "zelshape_entries.h"
#undef ZES_SHAPE_ENTRY
