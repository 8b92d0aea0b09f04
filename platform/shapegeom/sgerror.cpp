// The error-code table: every code the library returns and its name.
#include "shapegeom.h"

#include <iterator>

namespace {

// Names of the codes -2000 down to -2051, in order.
const char* const kNames[] = {
    "FAILURE",
    "INVALID_SHAPE_OBJECT",
    "INVALID_POINTER",
    "INVALID_PARAM_VALUE",
    "INVALID_SHAPE",
    "INVALID_PARTNUM",
    "INVALID_ENTITY_TYPE",
    "INCOMPATIBLE_SHAPES",
    "SHAPE_INTEGRITY_ERROR",
    "INVALID_SEARCH_METHOD",
    "INVALID_END_POINT",
    "INVALID_RADIUS",
    "TOO_MANY_POINTS",
    "ALL_SLIVERS",
    "POINT_NO_EXIST",
    "BUFFER_OUT_OF_BOUNDS",
    "INVALID_SYSTEM_UNITS",
    "PATH_NOT_FOUND",
    "OUT_OF_MEMORY",
    "INVALID_PART_OFFSET",
    "INCOMPATIBLE_COORDREFS",
    "COORD_OUT_OF_BOUNDS",
    "INVALID_ENVELOPE",
    "INVALID_COORDREF_OBJECT",
    "INVALID_COORDSYS_ID",
    "INVALID_COORDSYS_DESC",
    "PROJECTION_ERROR",
    "POLY_SHELLS_OVERLAP",
    "TOO_FEW_POINTS",
    "INVALID_PART_SEPARATOR",
    "INVALID_POLYGON_CLOSURE",
    "INVALID_OUTER_SHELL",
    "ZERO_AREA_POLYGON",
    "POLYGON_HAS_VERTICAL_LINE",
    "OUTER_SHELLS_OVERLAP",
    "SELF_INTERSECTING",
    "READ_ONLY_SHAPE",
    "INVALID_NUM_MEASURES",
    "INVALID_NUM_PARTS",
    "BINARY_TOO_SMALL",
    "INVALID_BYTE_ORDER",
    "INVALID_GEOMETRY_TYPE",
    "SHAPE_TEXT_TOO_LONG",
    "AMBIGUOUS_NIL_SHAPE",
    "TYPE_MISMATCH",
    "SQL_PARENTHESIS_MISMATCH",
    "SHAPE_TEXT_ERROR",
    "TOO_MANY_PARTS",
    "NIL_SHAPE_NOT_ALLOWED",
    "SCL_SYNTAX_ERROR",
    "INVALID_PRECISION",
    "NO_CLUSTER_TOLERANCE",
};
// The table is indexed by distance from -2000, so one name left out would shift all that follow
// it. The count catches a missing or extra name, but not two names in the wrong order.
static_assert(std::size(kNames) == 52, "one name per code from -2000 to -2051");

} // namespace

// The result points to a string literal, so it stays valid for the life of the program and must
// not be freed. An unknown code gives a name too, never null.
extern "C" const char* SgErrorCodeName(int32_t code) {
    if (code == SG_SUCCESS)
        return "SUCCESS";
    // This code has no entry in kNames, so it is answered before the table is tried.
    if (code == SG_NOT_IMPLEMENTED_YET)
        return "NOT_IMPLEMENTED_YET";
    // Codes run downwards, so the first code is the upper bound. Code -2003 gives index -2000 +
    // 2003 = 3, INVALID_PARAM_VALUE.
    if (code <= SG_FAILURE && code >= SG_NO_CLUSTER_TOLERANCE)
        return kNames[SG_FAILURE - code];
    return "UNKNOWN";
}
