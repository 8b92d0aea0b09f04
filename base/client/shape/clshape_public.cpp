// Public entries over the shape, annotation and CAD implementations: each
// passes its arguments unchanged to the implementation with _API added.
#include "zelshapeapi.h"

#define ZES_SHAPE_ENTRY(type, name, params, args)                                                  \
    type name params {                                                                             \
        return name##_API args;                                                                    \
    }
#include "zelshape_entries.h"
#undef ZES_SHAPE_ENTRY
