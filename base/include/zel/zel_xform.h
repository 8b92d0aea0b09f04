// Transformations of raster bands: a transformation record
// (ZE_TRANSFORMINFO; client memory only) of one type, projective (a
// coordinate system and an optional geographic transformation of the
// projection engine), polynomial (6, 12 or 20 coefficients) or custom (a
// type and a block of bytes). A record owns what it holds: the getters of
// the projection objects hand out clones the caller deletes. Every call
// answers -376 for what is not a live record.
#ifndef ZEL_ZEL_XFORM_H
#define ZEL_ZEL_XFORM_H

#include "zel_coordref.h"
#include "zel_errors.h"
#include "zeltypes.h"

// A transformation record (its fields belong to the library).
typedef struct _ZE_TransformInfo* ZE_TRANSFORMINFO;

// Types of a record; a new record has none (unknown).
enum {
    ZE_TRANSFORM_UNKNOWN = 0,
    ZE_TRANSFORM_PLANER = 1,
    ZE_TRANSFORM_PROJECTIVE = 2,
    ZE_TRANSFORM_POLYNOMIAL = 3,
    ZE_TRANSFORM_CUSTOM = 4,
};

enum {
    ZE_TRANSFORMINFO_NOT_INIT = -376, // not a live record, or of another type
    ZE_TRANSFORM_NAME_LEN = 256,      // units of the name
    ZE_TRANSFORM_MAX_COEFFICIENTS = 20,
};

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelxform_entries.h"

#include "zel_declare_end.h"

#endif
