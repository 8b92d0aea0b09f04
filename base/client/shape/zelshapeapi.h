// Shapes, annotations and CAD data as the engine client hands them to
// programs: every public ZE_shape_, ZE_anno_ and ZE_cad_ operation (the
// implementation under the name with _API added and the public entry under
// the plain name), the internal annotation and CAD operations, and the one
// mapping of shape-geometry library codes to engine codes.
//
// The public entries and their implementations are declared from one list,
// zelshape_entries.h.
//
// All of it works on the client alone over the shape-geometry library; no
// call talks to the server. A shape, its annotation and its CAD data carry
// no lock and must not be used by two threads at once.
#pragma once

#include "zelcheck.h"
#include "zelentry.h"
#include "zelshape.h"
#include "zeltypes.h"
#include "zelwire.h"

struct pe_object;

// A relation matrix with the types of the two shapes it was found for.
struct ZE_CBM_INFO {
    LONG primary_entity_type;
    LONG secondary_entity_type;
    LONG mask;
    LONG sectdims[3][3];
};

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

// The largest well-known binary or shape binary that the constructors read
// (they have no size argument: the bytes must hold what they announce).
enum { ZES_SHAPE_MAX_BINARY = 256 * 1024 * 1024 };

// The engine's shape error mapping followed by -999 -> -13.
int ZES_map_shape_error_to_client(int code);

// ---- Implementations ------------------------------------------------------------------

// Every public entry's implementation, under the entry's name with _API added.
#define ZEL_API_ENTRY(type, name, params, args) type name##_API params;
#define ZEL_TRACED_ENTRY(type, name, impl, tname, params, args, rows) type impl params;
#include "zelshape_entries.h"
#undef ZEL_API_ENTRY
#undef ZEL_TRACED_ENTRY

#define ZEL_ENTRY ZEL_DECLARE_ENTRY
#include "zelshapeapi_entries.h"
#undef ZEL_ENTRY

// ---- Internal annotation and CAD operations ------------------------------------------

// The carry step: a null source frees the target annotation and nulls it;
// otherwise the target is made when missing and becomes a copy. 0, -13.
int S_anno_duplicate(const _ZE_AnnoRecord* source, ZE_ANNO* target);
// Bytes an annotation takes, for memory accounting (0 for an invalid record).
LONG ZES_anno_size(const _ZE_AnnoRecord* anno);
// As the public setters, without the connection check; an out-of-memory
// result stays -999.
int ZES_anno_set_leader(ZE_ANNO anno, ZE_SHAPE leader);
int ZES_anno_set_placement(ZE_ANNO anno, ZE_SHAPE placement);
int ZES_anno_alignment_alloc(ZE_ANNO_ALIGNMENT** alignment);
void ZES_anno_alignment_free(ZE_ANNO_ALIGNMENT** alignment);
int ZES_initialize_cad(ZE_CAD cad);

// ---- Public entries ---------------------------------------------------------------------
#include "zelshapepub.h"
