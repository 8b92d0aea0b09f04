// Shapes, annotations and CAD data: construction, access, editing,
// geometric operations, relations and conversions of shapes; the
// annotation and the CAD data a shape may carry. All of it works on the
// client alone; a shape, its annotation and its CAD data carry no lock and
// must not be used by two threads at once.
#ifndef ZEL_ZEL_SHAPE_H
#define ZEL_ZEL_SHAPE_H

#include "zel_coordref.h"
#include "zel_errors.h"
#include "zeltypes.h"

// The annotation and the CAD data of a shape.
typedef struct _ZE_AnnoRecord* ZE_ANNO;
typedef struct _ZE_CadRecord* ZE_CAD;

// Entity types.
enum {
    ZE_NIL_SHAPE = 0,
    ZE_POINT_SHAPE = 1,
    ZE_LINE_SHAPE = 2,
    ZE_SIMPLE_LINE_SHAPE = 4,
    ZE_AREA_SHAPE = 8,
    ZE_MULTI_POINT_SHAPE = 257,
    ZE_MULTI_LINE_SHAPE = 258,
    ZE_MULTI_SIMPLE_LINE_SHAPE = 260,
    ZE_MULTI_AREA_SHAPE = 264,
};

// Entity flags of a layer (what its features may hold).
enum {
    ZE_EFLAG_NIL = 0x1,
    ZE_EFLAG_POINT = 0x2,
    ZE_EFLAG_SIMPLE_LINE = 0x4,
    ZE_EFLAG_LINE = 0x8,
    ZE_EFLAG_AREA = 0x10,
    ZE_EFLAG_HIGH_PRECISION = 0x80,
    ZE_EFLAG_3D = 0x10000,
    ZE_EFLAG_MULTIPART = 0x40000,
    ZE_EFLAG_MEASURES = 0x80000,
    ZE_EFLAG_ANNOTATION = 0x200000,
    ZE_EFLAG_CAD = 0x400000,
};

// Result codes of shape records.
enum {
    ZE_INVALID_SHAPE = -27,
    ZE_ANNO_NOT_INIT = -71,
    ZE_CAD_NOT_INIT = -125,
    ZE_INVALID_SHAPE_OBJECT = -134,
    // A compressed feature whose bytes do not describe the shape.
    ZE_BAD_COMPRESSED_FEATURE = -278,
};

// A relation matrix with the types of the two shapes it was found for.
typedef struct ZE_CBM_INFO {
    LONG primary_entity_type;
    LONG secondary_entity_type;
    LONG mask;
    LONG sectdims[3][3];
} ZE_CBM_INFO;

typedef LONG ZE_ROTATION_TYPE;
enum {
    ZE_DEFAULT_ROTATION = 0,
    ZE_LEFT_HAND_ROTATION = 1,
    ZE_RIGHT_HAND_ROTATION = 2,
};

typedef LONG ZE_BUILD_MODE;
enum {
    ZE_Build_Polygons_From_All_Rings = 0,
    ZE_Build_CounterClockwise_Polygons = 1,
    ZE_Build_Polygons_From_CounterClockwise_Rings = 2,
    ZE_Build_Polygons_From_Clockwise_Rings = 3,
    ZE_Build_SimpleLines = 4,
};

// Annotation justifications.
enum {
    ZE_ANNO_UPPER_LEFT = 1,
    ZE_ANNO_UPPER_CENTER = 2,
    ZE_ANNO_UPPER_RIGHT = 3,
    ZE_ANNO_CENTER_LEFT = 4,
    ZE_ANNO_CENTER_CENTER = 5,
    ZE_ANNO_CENTER_RIGHT = 6,
    ZE_ANNO_LOWER_LEFT = 7,
    ZE_ANNO_LOWER_CENTER = 8,
    ZE_ANNO_LOWER_RIGHT = 9,
};

// Result codes of shapes, annotations and CAD data.
enum {
    ZE_NO_ANNO = -3,
    ZE_CAD_EXISTS = -84,
    ZE_NO_CAD = -120,
    ZE_COORDREFS_INCOMPATIBLE = -138,
    ZE_READ_ONLY_SHAPE = -157,
};

// The entries, from their lists.
#include "zel_declare_begin.h"

#include "zelshape_entries.h"
#include "zelshapeapi_entries.h"

#include "zel_declare_end.h"

#endif
