/*
 * libshapegeom, second half of the interface: construction of special
 * shapes, conversions, editing in place, measures, text and binary forms,
 * relation patterns and the change of coordinate reference. Included by
 * shapegeom.h; the conventions stated there hold here too (0 or a negative
 * SG_ code, predicates 1 or 0, a failing call leaves its output as it was,
 * nothing throws).
 */
#pragma once

#include "shapegeom.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A vertex with its z value and measure (ignored where the shape has none). */
typedef struct SgZPoint {
    double x;
    double y;
    double z;
    double m;
} SG_ZPOINT;

/* ---- Raw access in stored units ------------------------------------------------
 * A read-only view of a shape's arrays (valid until the shape changes). */
typedef struct SgSystemView {
    int32_t entity;
    int32_t numParts;
    int32_t numSubparts;
    int32_t numPoints;
    const int32_t* parts;    /* first subpart of each part */
    const int32_t* subparts; /* first point of each subpart */
    const int64_t* xy;       /* x, y per point */
    const int64_t* z;        /* null without z values */
    const int64_t* m;        /* null without measures */
} SG_SYSTEM_VIEW;
SG_API int SgsShapeGetSystem(SG_SHAPE shape, SG_SYSTEM_VIEW* view);
/* Sets the geometry from stored values as they are: the arrays are checked
 * for coherence (offsets increasing and in range, values on the grid, the
 * entity type one of the table) but the geometry is not validated, so it
 * must come from a shape of the library (or be checked with
 * SgsShapeVerify). */
SG_API int SgsShapeSetSystem(SG_SHAPE shape, const SG_SYSTEM_VIEW* view);
/* SG_SUCCESS when the geometry is valid for its entity type, else the code
 * that building it from its points would give. */
SG_API int SgsShapeVerify(SG_SHAPE shape);

/* ---- Construction ---------------------------------------------------------------- */
/* Lines whose every path does not cross or touch itself (SG_SELF_INTERSECTING). */
SG_API int SgShapeGenerateSimpleLine(int32_t pointCount, int32_t partCount,
                                     const int32_t* partOffsets, const SG_POINT* points,
                                     const double* z, const double* m, SG_SHAPE shape);
SG_API int SgShapeGenerateRectangle(const SG_ENVELOPE* rect, SG_SHAPE shape);
/* A polygon of pointCount vertices (at least 3) on the circle. */
SG_API int SgShapeGenerateCircle(SG_POINT center, double radius, int32_t pointCount,
                                 SG_SHAPE shape);
/* angle: rotation of the major axis from the x axis, in degrees. */
SG_API int SgShapeGenerateEllipse(SG_POINT center, double semiMajor, double semiMinor, double angle,
                                  int32_t pointCount, SG_SHAPE shape);
/* Part partNum (1-based) of src as a shape of its own. */
SG_API int SgShapeGenerateFromPart(SG_SHAPE src, int32_t partNum, SG_SHAPE result);

/* ---- Conversions ----------------------------------------------------------------- */
/* Lines: the paths of lines, the rings of polygons. */
SG_API int SgShapeAsLine(SG_SHAPE src, SG_SHAPE result);
/* As SgShapeAsLine, each path made simple (SG_SELF_INTERSECTING otherwise). */
SG_API int SgShapeAsSimpleLine(SG_SHAPE src, SG_SHAPE result);
/* Every vertex as a point (rings without their closing repeat). */
SG_API int SgShapeAsPoint(SG_SHAPE src, SG_SHAPE result);
/* A polygon of closed paths or rings (SG_INVALID_POLYGON_CLOSURE for an open
 * path; points give SG_INVALID_ENTITY_TYPE). */
SG_API int SgShapeAsPolygon(SG_SHAPE src, SG_SHAPE result);
/* Build modes of SgShapeBuild. */
enum {
    SG_BUILD_NONE = 0,           /* a copy */
    SG_BUILD_SIMPLE_LINES = 1,   /* lines noded at every crossing */
    SG_BUILD_ALL_RINGS = 2,      /* polygons of every ring the lines close */
    SG_BUILD_CCW_POLYGONS = 3,   /* as 2 */
    SG_BUILD_FROM_CCW_RINGS = 4, /* rings closed counter-clockwise by a path */
    SG_BUILD_FROM_CW_RINGS = 5   /* rings closed clockwise by a path */
};
/* dissolve: merge the built polygons into one area; matchMask: reserved. */
SG_API int SgShapeBuild(SG_SHAPE src, int32_t mode, int32_t dissolve, int32_t matchMask,
                        SG_SHAPE result);
/* Drops vertices that lie within distance of the simplified line (shapes
 * keep their topology). */
SG_API int SgShapeFilterCoordinates(SG_SHAPE src, double distance, SG_SHAPE result);
/* Adds a vertex at every multiple of delta of the measure along each path
 * of a measured line (SG_INVALID_PARAM_VALUE without measures). */
SG_API int SgShapeInterpolateByMeasures(SG_SHAPE src, double delta, SG_SHAPE result);
SG_API int SgShapeGenerateConvexHull(SG_SHAPE src, SG_SHAPE result);

/* ---- Editing in place ------------------------------------------------------------- */
SG_API int SgShapeAddIsland(SG_SHAPE shape, const SG_ZPOINT* points, int32_t pointCount);
/* Appends the parts of src to tgt (both of one kind); mode is reserved. */
SG_API int SgShapeAddPart(SG_SHAPE src, SG_SHAPE tgt, int32_t mode);
/* Inserts the parts of src before part partNum of tgt. */
SG_API int SgShapeInsertPart(SG_SHAPE src, int32_t partNum, SG_SHAPE tgt);
/* Replaces part partNum of tgt by the parts of src. */
SG_API int SgShapeReplacePart(SG_SHAPE src, int32_t partNum, SG_SHAPE tgt);
/* Removes the hole that holds point. */
SG_API int SgShapeDeleteIsland(SG_SHAPE shape, const SG_ZPOINT* point);
SG_API int SgShapeDeletePart(SG_SHAPE shape, int32_t partNum);
/* The path from first through mid to last along one path or ring. */
SG_API int SgShapeDeletePath(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                             const SG_ZPOINT* last);
SG_API int SgShapeDeletePoint(SG_SHAPE shape, const SG_ZPOINT* point);
SG_API int SgShapeChangePath(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                             const SG_ZPOINT* last, const SG_ZPOINT* points, int32_t pointCount);
/* Extends the path that ends (or starts) at endpoint by pointCount points of
 * points (an array of SG_ZPOINT). */
SG_API int SgShapeExtendLine(SG_SHAPE shape, const SG_ZPOINT* endpoint, const void* points,
                             int32_t pointCount);
SG_API int SgShapeMovePoint(SG_SHAPE shape, const SG_ZPOINT* from, const SG_ZPOINT* to);
/* The path from first through mid to last becomes an arc of the radius
 * (sign: side of the centre, left when positive) of arcSegments segments. */
SG_API int SgShapeReplacePathWithArc(SG_SHAPE shape, const SG_ZPOINT* first, const SG_ZPOINT* mid,
                                     const SG_ZPOINT* last, double radius, int32_t arcSegments);
/* Puts the shape onto the grid of ref; references tagged with different
 * coordinate-system codes (neither 0) give SG_INCOMPATIBLE_COORDREFS. */
SG_API int SgShapeSetCoordRef(SG_SHAPE shape, SG_COORDREF ref);

/* ---- Queries ------------------------------------------------------------------------ */
SG_API int SgShapeGetNumSubParts(SG_SHAPE shape, int32_t partNum, int32_t* subparts);
/* The points of part partNum (0: all) with subpart offsets relative to it. */
SG_API int SgShapeGetPoints(SG_SHAPE shape, int32_t partNum, int32_t rotation,
                            int32_t* subpartOffsets, SG_POINT* points, double* z, double* m);
SG_API int SgShapeGet3DLength(SG_SHAPE shape, int32_t partNum, double* length);
SG_API int SgShapeGetMRange(SG_SHAPE shape, int32_t partNum, double* mmin, double* mmax);
SG_API int SgShapeGetZRange(SG_SHAPE shape, int32_t partNum, double* zmin, double* zmax);
/* insideTest: a point of one inside the other counts as distance 0 (always
 * true of the engine's distance). */
SG_API int SgShapeCalculateDistance(SG_SHAPE a, SG_SHAPE b, double* distance, int32_t insideTest);
/* A point inside polygons, on lines, at a point of points. */
SG_API int SgShapeGenerateLabelPoint(SG_SHAPE shape, SG_POINT* point);
SG_API int SgShapeIsSimpleLine(SG_SHAPE shape);
SG_API int SgShapeIsEqual(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsContaining(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsCrossing(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsDisjoint(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsOverlapping(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsTouching(SG_SHAPE a, SG_SHAPE b);
SG_API int SgShapeIsWithin(SG_SHAPE a, SG_SHAPE b);

/* ---- Overlays and measures ---------------------------------------------------------- */
SG_API int SgShapeSymmetricalDifference(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result);
/* a - b, the common pieces (as SgShapeIntersect) and b - a. */
SG_API int SgShapeOverlay(SG_SHAPE a, SG_SHAPE b, int32_t* commonCount, SG_SHAPE aRest,
                          SG_SHAPE** common, SG_SHAPE bRest);
/* The points of a measured shape where the measure is the given one (one
 * multipoint); count 0 and null when there are none. */
SG_API int SgShapeFindAlong(SG_SHAPE shape, double measure, int32_t* count, SG_SHAPE** shapes);
/* The pieces of a measured line whose measures lie between the two (one
 * line shape of every piece and one point shape of single points). */
SG_API int SgShapeFindBetween(SG_SHAPE shape, double from, double to, int32_t* count,
                              SG_SHAPE** shapes);

/* ---- Relation patterns --------------------------------------------------------------
 * A pattern is nine characters of the matrix (T: not empty, F: empty, *: any,
 * 0/1/2: that dimension), optionally prefixed by "RELATE" and in quotes or
 * parentheses. The compiled code is freed with free() by the caller. */
SG_API int SgCompareCompile(const char* text, char** code);
/* The release of the pattern language of the compiled code (2). */
SG_API int SgCodeRelease(const char* code);
/* 1 when the matrix satisfies the compiled pattern (or the pattern text
 * itself, as SgCompareCompile reads it), 0 when not, an error code for a
 * broken code or text. Entity types and the relation mask are accepted for
 * callers that keep them with the matrix. */
SG_API int SgEvaluateRelation(int32_t typeA, int32_t typeB, int32_t mask, const int32_t* matrix,
                              const char* code);

/* ---- Text and binary forms -----------------------------------------------------------
 * Text: well-known text (POINT, MULTIPOINT, LINESTRING, MULTILINESTRING,
 * POLYGON, MULTIPOLYGON, with Z, M or ZM, EMPTY). sqlType: 0 any, else one
 * of SG_SQL_... that the text must be (SG_TYPE_MISMATCH). */
enum {
    SG_SQL_ANY = 0,
    SG_SQL_POINT = 1,
    SG_SQL_LINESTRING = 2,
    SG_SQL_POLYGON = 3,
    SG_SQL_MULTIPOINT = 4,
    SG_SQL_MULTILINESTRING = 5,
    SG_SQL_MULTIPOLYGON = 6
};
SG_API int SgShapeFromText(int32_t sqlType, const char* text, SG_SHAPE shape);
/* Bytes of the text with its terminating zero. */
SG_API int SgShapeGetTextSize(SG_SHAPE shape, int32_t* size);
/* sqlType names the type a nil shape is written as (SG_AMBIGUOUS_NIL_SHAPE
 * for 0); capacity bytes of text (SG_SHAPE_TEXT_TOO_LONG). */
SG_API int SgShapeToText(SG_SHAPE shape, int32_t sqlType, int32_t capacity, char* text);
/* Well-known binary (either byte order; ISO z/m type codes 1000, 2000,
 * 3000 added; a nil shape has none: SG_NIL_SHAPE_NOT_ALLOWED). */
SG_API int SgShapeFromWkb(const unsigned char* bytes, int32_t size, SG_SHAPE shape);
SG_API int SgShapeGetWkbSize(SG_SHAPE shape, int32_t* size);
SG_API int SgShapeToWkb(SG_SHAPE shape, int32_t capacity, int32_t* size, unsigned char* bytes);
/* Shape binary: the record content of the shapefile format, little-endian
 * (types 0, 1, 3, 5, 8 and their z and measure forms). */
SG_API int SgShapeFromBinary(const unsigned char* bytes, int32_t size, SG_SHAPE shape);
SG_API int SgShapeGetBinarySize(SG_SHAPE shape, int32_t* size);
SG_API int SgShapeToBinary(SG_SHAPE shape, int32_t capacity, int32_t* size, unsigned char* bytes);
/* The size a well-known binary or shape binary announces in its first
 * bytes, read within at most limit bytes (SG_BINARY_TOO_SMALL when it runs
 * past them or a count is beyond what limit could hold). */
SG_API int SgsWkbSize(const unsigned char* bytes, int32_t limit, int32_t* size);
SG_API int SgsBinarySize(const unsigned char* bytes, int32_t limit, int32_t* size);

/* ---- System units ------------------------------------------------------------------ */
/* The plane size of one stored unit for xy units (its rounding value), and
 * half of a rounding value (half a stored unit); SG_INVALID_SYSTEM_UNITS for
 * units or a rounding value that is not a positive finite number. */
SG_API int SgsCalcCRound(double units, double* rounding);
SG_API int SgsCalcHalfSU(double rounding, double* half);
/* (value - origin) * units rounded to the nearest stored unit (halves away
 * from zero); SG_COORD_OUT_OF_BOUNDS beyond +/-(2^53 - 1). */
SG_API int SgsValueToSystem(double origin, double units, double value, int64_t* stored);
/* A stored value back in coordinate units (the two reserved values are the
 * reference's rounding fields, unused on this grid). */
SG_API int SgsValueToPlane(double origin, double units, double reserved1, double reserved2,
                           int64_t stored, double* value);
/* A rectangle on the grid (corners rounded outwards) and back. */
SG_API int SgsEnvelopeToSystem(SG_COORDREF ref, const SG_ENVELOPE* envelope, int64_t* stored);
SG_API int SgsEnvelopeToPlane(SG_COORDREF ref, const int64_t* stored, SG_ENVELOPE* envelope);
/* count points (and z values when given) onto the grid; the two reserved
 * arguments must be null. */
SG_API int SgsSimplePointsToSystem(SG_COORDREF ref, int32_t count, const SG_POINT* points,
                                   const double* z, const double* reserved, int64_t* xy,
                                   int64_t* zOut, void* reserved2);

/* ---- Record helpers ------------------------------------------------------------------- */
/* olderPeer: compare only what a reference of an older peer carries (the
 * grids), else as SgCoordRefIsEqual. Nonzero when equal. */
SG_API int SgCoordRefIsEqualEx(SG_COORDREF a, SG_COORDREF b, int olderPeer);
SG_API int SgsCoordRefMemcpy(SG_COORDREF to, SG_COORDREF from);
/* 1 for a reference (shape) handle of the library, else 0. */
SG_API int SgsCoordRefIsActive(SG_COORDREF ref);
SG_API int SgsShapeIsActive(SG_SHAPE shape);
/* Room for points (with z values and measures) ahead of a build. */
SG_API int SgShapeAllocate(SG_SHAPE shape, int32_t points, int32_t withZ, int32_t withM);
SG_API int SgsShapeAllocate(SG_SHAPE shape, int32_t points, int32_t withZ, int32_t withM);
SG_API int SgsShapeMemcpy(SG_SHAPE to, SG_SHAPE from);
/* 1 when every stored coordinate fits in 32 bits. */
SG_API int SgShapeIs32bitSafe(SG_SHAPE shape);
/* The envelope in stored units (minx, miny, maxx, maxy); SG_INVALID_SHAPE
 * for a nil shape. Marks the extent computed. */
SG_API int SgsNvelop(SG_SHAPE shape, int64_t* stored);
/* Marks of values computed since the geometry last changed (any change
 * clears them); SgsShapeSetCalcFlags(shape, 0) clears all. */
SG_API int SgsShapeIsExtentFlagSet(SG_SHAPE shape);
SG_API int SgsShapeSetExtentFlag(SG_SHAPE shape, int32_t on);
SG_API int SgsShapeSetAreaFlag(SG_SHAPE shape, int32_t on);
SG_API int SgsShapeSetLengthFlag(SG_SHAPE shape, int32_t on);
SG_API int SgsShapeSetCalcFlags(SG_SHAPE shape, int32_t on);
/* Area and length of the whole shape (0 for a bad handle). */
SG_API double SgsShapeArea(SG_SHAPE shape);
SG_API double SgsShapeLength(SG_SHAPE shape);

/* ---- The engine's shape buffer ---------------------------------------------------------
 * The flat record in which the engine hands shapes over: a type word, then
 * 32-bit integers and 64-bit doubles without padding, in the byte order the
 * caller states. The type word's low byte is the kind: 0 nil (the type word
 * alone); points 1, 9 (z), 11 (z and measures), 21 (measures); multipoints
 * 8, 20 (z), 18 (z and measures), 28 (measures); polylines 3, 10 (z), 13 (z
 * and measures), 23 (measures); polygons 5, 19 (z), 15 (z and measures),
 * 25 (measures); and the general kinds 52 point, 53 multipoint, 50 polyline,
 * 51 polygon whose high bits say what they carry (SG_BINARY_HAS_...).
 * Layouts: point: x, y, z, m as present, a 32-bit id with ids; multipoint:
 * box (xmin, ymin, xmax, ymax), n, n points, z range and n z values,
 * measure range and n measures, n ids, each as present; polyline and
 * polygon: box, parts, points, the index of each part's first point, the
 * points, z range and values, measure range and values, ids, and with the
 * curves mark a curve count and 28 bytes per curve. Readers check every
 * count against the bytes given before they use it (SG_BINARY_TOO_SMALL).
 * Shapes hold no curves: a buffer with curves is refused
 * (SG_INVALID_GEOMETRY_TYPE), as are the kinds 31, 32 and 54. */
enum { SG_BYTE_ORDER_BIG = 0, SG_BYTE_ORDER_LITTLE = 1, SG_BYTE_ORDER_NATIVE = 2 };
enum {
    SG_BINARY_HAS_Z = (int32_t)0x80000000,
    SG_BINARY_HAS_MEASURES = 0x40000000,
    SG_BINARY_HAS_CURVES = 0x20000000,
    SG_BINARY_HAS_IDS = 0x10000000
};
/* Writes the shape in byteOrder with the standard kind of its type and its
 * z and measures; never more bytes than SgShapeGetBinarySize gives. *size:
 * the bytes written (SG_BINARY_TOO_SMALL when capacity is less). */
SG_API int SgShapeToBinaryByteOrder(SG_SHAPE shape, int32_t capacity, int32_t* size,
                                    unsigned char* bytes, int32_t byteOrder);
/* Reads size bytes in byteOrder into the shape, checked as a new shape is;
 * typeWord (or null) receives the buffer's type word. keepInvalid 0: a shape
 * that fails the checks is refused and the shape left as it was.
 * keepInvalid 1: a buffer that is sound as bytes but whose geometry fails
 * the checks is stored as read (rings and paths as given, snapped to the
 * grid) and the code of the failed check is returned; the caller then holds
 * a shape that is not valid and says so. */
SG_API int SgShapeFromBinaryByteOrder(const unsigned char* bytes, int32_t size, int32_t byteOrder,
                                      int32_t* typeWord, SG_SHAPE shape, int32_t keepInvalid);

/* ---- Rings --------------------------------------------------------------------------
 * A polygon from a buffer of a polygon kind (5, 15, 19, 25, 51) whose rings
 * are trusted: rings are not nested or checked, a clockwise ring starts a
 * part and a counter-clockwise ring is a hole of the part before it (a
 * leading counter-clockwise ring is taken as a shell given backwards).
 * Rings are closed when open; repeated points and rings with no area are
 * dropped (SG_ZERO_AREA_POLYGON when none is left). */
SG_API int SgShapePolygonFromTrustedBinary(const unsigned char* bytes, int32_t size,
                                           int32_t byteOrder, SG_SHAPE shape);
/* 1 when a ring of the polygon meets itself anywhere but at the vertex two
 * following edges share, or meets another ring; else 0 (also for points,
 * lines, nil shapes and bad handles). */
SG_API int SgShapeHasJoinedRings(SG_SHAPE shape);
/* Marks how SgsShapeVerify reads a ring that passes through one of its
 * vertices again: on (1), as the rings it is made of (a loop inside it a
 * hole, a loop outside it another shell); off (0, as every shape starts), as
 * a ring crossing itself (SG_SELF_INTERSECTING). Any change of the
 * geometry clears the mark. */
SG_API int SgShapeSetInclusionsAreRings(SG_SHAPE shape, int32_t on);
/* Splits every ring of a polygon at the vertices it passes twice and nests
 * the rings again; *changed (or null) receives 1 when a ring was split,
 * else 0 (points and lines are left as they are). */
SG_API int SgShapeInclusionsToRings(SG_SHAPE shape, int32_t* changed);

/* ---- Records of the engine -----------------------------------------------------------
 * *shape null: a new nil shape on ref (null: the default grid); else the
 * shape made nil and given a copy of ref (marks and read-only mark
 * dropped). */
SG_API int SgsShapeInit(SG_COORDREF ref, SG_SHAPE* shape);
/* Makes *shape a live shape of the library: a new nil shape on the default
 * grid when null, a shape of the library kept as it is. */
SG_API int SgsShapeSetActive(SG_SHAPE* shape);
/* Write a 32-bit integer (a double) at pos in the library's byte order
 * (least significant byte first; a double as its IEEE 754 bits) and give
 * the position behind it; a null pos gives null. */
SG_API unsigned char* SgPutInteger(unsigned char* pos, int32_t value);
SG_API unsigned char* SgPutDouble(unsigned char* pos, double value);

/* ---- Envelope tests ------------------------------------------------------------------
 * What an envelope (minx, miny, maxx, maxy in the stored units of the
 * search's grid) decides of search method against the search's filter for
 * any shape whose envelope it is: 0 no such shape relates by the method,
 * 0x1000 every such shape does, 1 undecided (the shape must be compared),
 * or a negative code (SG_INVALID_ENVELOPE when min exceeds max). Method 16
 * is always undecided; a nil filter relates to nothing. */
enum { SG_ENVELOPE_EXCLUDES = 0, SG_ENVELOPE_UNDECIDED = 1, SG_ENVELOPE_PROVES = 0x1000 };
SG_API int SgsEnvSect(SG_SEARCH search, const int64_t* envelope, int32_t method);

/* ---- Test seam -----------------------------------------------------------------------
 * Makes the nth call of SgShapeCreate from now (1 = the next one) fail as an
 * exhausted heap would (SG_OUT_OF_MEMORY, no shape made), for tests that walk
 * the out-of-memory branches of their callers; 0 (or less) disarms it. The
 * seam is process-wide and counts the calls of every thread; the failures it
 * made since it was last armed. */
SG_API void SgSetShapeCreateFailure(long nth);
SG_API long SgShapeCreateFailures(void);

#ifdef __cplusplus
}
#endif
