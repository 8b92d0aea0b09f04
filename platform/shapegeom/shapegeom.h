/*
 * libshapegeom: shape geometry on integer coordinate grids.
 *
 * A coordinate reference (SG_COORDREF) fixes the grid that shapes are stored
 * on: a false origin, a number of stored units per coordinate unit, and the
 * precision (64: stored values within +/-(2^53 - 1), 32: within
 * +/-(2^31 - 1)). A coordinate x is stored as the integer
 *     round((x - falseX) * xyUnits)
 * and read back as falseX + stored / xyUnits; z and measures have their own
 * origin and units. Every coordinate that enters a shape is snapped to that
 * grid, so 1 / xyUnits is the coordinate resolution.
 *
 * A shape (SG_SHAPE) is one record for every kind: an entity type, parts,
 * subparts and points, optional z and measure arrays, and a copy of the
 * coordinate reference it was made on. Parts hold subparts and subparts
 * hold points, uniformly:
 *   point / multipoint : one part per point, one subpart per part;
 *   line / multiline   : one part per path, one subpart per part;
 *   area / multiarea   : one part per outer shell; its subparts are the shell
 *                        followed by the shell's holes.
 * Polygons are always stored with shells clockwise and holes
 * counter-clockwise (y growing upwards); every ring is closed (its last
 * point repeats its first).
 *
 * Every function returns SG_SUCCESS (0) or a negative code of the table
 * below, except the predicates SgShapeIs... and SgCoordRefIsEqual (nonzero
 * when true, 0 for a null handle) and SgErrorCodeName. A function that fails
 * leaves its output shape as it was. No function throws; bad arguments (null
 * handles or pointers, negative counts, offsets out of range or decreasing,
 * NaN or infinite coordinates) give an error code. Output arrays are sized
 * by the caller from SgShapeGetNumParts / SgShapeGetNumPoints.
 *
 * Overlays and buffers are computed by the geometry engine and put back on
 * the operands' grid; where rounding onto the grid would break a polygon the
 * operation is redone with snap rounding on the grid, so results are always
 * valid polygons (no self-crossing rings, holes inside their shells).
 *
 * Thread safety: handles are not shared between threads without the
 * caller's locking; distinct handles may be used by distinct threads at
 * once (each thread has its own geometry-engine context).
 */
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define SG_API __attribute__((visibility("default")))
#else
#define SG_API
#endif

typedef struct SgCoordRefRec* SG_COORDREF;
typedef struct SgShapeRec* SG_SHAPE;
typedef struct SgPreparedRec* SG_PREPARED;

/* A coordinate pair; an array of SG_POINT is x0, y0, x1, y1, ... */
typedef struct SgPoint {
    double x;
    double y;
} SG_POINT;

/* An axis-parallel rectangle. */
typedef struct SgEnvelope {
    double minx;
    double miny;
    double maxx;
    double maxy;
} SG_ENVELOPE;

/* ---- Error codes --------------------------------------------------------- */
enum {
    SG_SUCCESS = 0,
    SG_FAILURE = -2000,
    SG_INVALID_SHAPE_OBJECT = -2001,
    SG_INVALID_POINTER = -2002,
    SG_INVALID_PARAM_VALUE = -2003,
    SG_INVALID_SHAPE = -2004,
    SG_INVALID_PARTNUM = -2005,
    SG_INVALID_ENTITY_TYPE = -2006,
    SG_INCOMPATIBLE_SHAPES = -2007,
    SG_SHAPE_INTEGRITY_ERROR = -2008,
    SG_INVALID_SEARCH_METHOD = -2009,
    SG_INVALID_END_POINT = -2010,
    SG_INVALID_RADIUS = -2011,
    SG_TOO_MANY_POINTS = -2012,
    SG_ALL_SLIVERS = -2013,
    SG_POINT_NO_EXIST = -2014,
    SG_BUFFER_OUT_OF_BOUNDS = -2015,
    SG_INVALID_SYSTEM_UNITS = -2016,
    SG_PATH_NOT_FOUND = -2017,
    SG_OUT_OF_MEMORY = -2018,
    SG_INVALID_PART_OFFSET = -2019,
    SG_INCOMPATIBLE_COORDREFS = -2020,
    SG_COORD_OUT_OF_BOUNDS = -2021,
    SG_INVALID_ENVELOPE = -2022,
    SG_INVALID_COORDREF_OBJECT = -2023,
    SG_INVALID_COORDSYS_ID = -2024,
    SG_INVALID_COORDSYS_DESC = -2025,
    SG_PROJECTION_ERROR = -2026,
    SG_POLY_SHELLS_OVERLAP = -2027,
    SG_TOO_FEW_POINTS = -2028,
    SG_INVALID_PART_SEPARATOR = -2029,
    SG_INVALID_POLYGON_CLOSURE = -2030,
    SG_INVALID_OUTER_SHELL = -2031,
    SG_ZERO_AREA_POLYGON = -2032,
    SG_POLYGON_HAS_VERTICAL_LINE = -2033,
    SG_OUTER_SHELLS_OVERLAP = -2034,
    SG_SELF_INTERSECTING = -2035,
    SG_READ_ONLY_SHAPE = -2036,
    SG_INVALID_NUM_MEASURES = -2037,
    SG_INVALID_NUM_PARTS = -2038,
    SG_BINARY_TOO_SMALL = -2039,
    SG_INVALID_BYTE_ORDER = -2040,
    SG_INVALID_GEOMETRY_TYPE = -2041,
    SG_SHAPE_TEXT_TOO_LONG = -2042,
    SG_AMBIGUOUS_NIL_SHAPE = -2043,
    SG_TYPE_MISMATCH = -2044,
    SG_SQL_PARENTHESIS_MISMATCH = -2045,
    SG_SHAPE_TEXT_ERROR = -2046,
    SG_TOO_MANY_PARTS = -2047,
    SG_NIL_SHAPE_NOT_ALLOWED = -2048,
    SG_SCL_SYNTAX_ERROR = -2049,
    SG_INVALID_PRECISION = -2050,
    SG_NO_CLUSTER_TOLERANCE = -2051, /* a warning: the value given is the default */
    SG_NOT_IMPLEMENTED_YET = -2999
};

/* The name of a code ("SUCCESS", "FAILURE", "INVALID_SHAPE_OBJECT", ...);
 * "UNKNOWN" for any code not in the table. Never null; static storage. */
SG_API const char* SgErrorCodeName(int32_t code);

/* ---- Entity types --------------------------------------------------------- */
enum {
    SG_SHAPE_NIL = 0,
    SG_SHAPE_POINT = 1,
    SG_SHAPE_LINE = 2,
    SG_SHAPE_SIMPLE_LINE = 4,
    SG_SHAPE_AREA = 8,
    SG_SHAPE_MULTI_PART = 0x100,
    SG_SHAPE_MULTI_POINT = SG_SHAPE_POINT | SG_SHAPE_MULTI_PART,
    SG_SHAPE_MULTI_LINE = SG_SHAPE_LINE | SG_SHAPE_MULTI_PART,
    SG_SHAPE_MULTI_SIMPLE_LINE = SG_SHAPE_SIMPLE_LINE | SG_SHAPE_MULTI_PART,
    SG_SHAPE_MULTI_AREA = SG_SHAPE_AREA | SG_SHAPE_MULTI_PART
};

/* ---- Ring orientation asked of the point getters -------------------------- */
enum {
    SG_ROTATION_DEFAULT = 0,   /* as stored: shells clockwise, holes counter-clockwise */
    SG_ROTATION_LEFT_HAND = 1, /* interior on the left: shells counter-clockwise, holes clockwise */
    SG_ROTATION_RIGHT_HAND =
        2 /* interior on the right: shells clockwise, holes counter-clockwise */
};

/* ---- Relations (SgShapeFindRelation) ----------------------------------------
 * The matrix is the DE-9IM of (a, b): nine int32_t, row-major, rows the
 * interior, boundary and exterior of a, columns those of b; each entry is
 * the dimension of that intersection: -1 empty, 0 points, 1 lines, 2 areas.
 * The relation bits describe a against b: */
enum {
    SG_REL_DISJOINT = 0x01,           /* no point in common */
    SG_REL_TOUCH = 0x02,              /* boundaries meet, interiors do not */
    SG_REL_OVERLAP = 0x04,            /* same dimension, interiors meet, neither covers the other */
    SG_REL_CROSS = 0x08,              /* interiors meet in a lower dimension than both */
    SG_REL_WITHIN = 0x10,             /* a lies in b, interiors meet */
    SG_REL_CONTAINS = 0x20,           /* b lies in a, interiors meet */
    SG_REL_EQUAL = 0x40,              /* same point set */
    SG_REL_INTERIOR_INTERSECT = 0x80, /* the interiors have a point in common */
    SG_REL_INTERSECT = 0x100,         /* not disjoint */
    SG_REL_COVERS = 0x200,            /* no point of b outside a */
    SG_REL_COVERED_BY = 0x400         /* no point of a outside b */
};

/* ---- Coordinate references -------------------------------------------------
 * A new reference: false origin (0, 0), 1e6 stored units per coordinate unit,
 * precision 64, z and measures with origin 0 and 1e6 units, coordinate
 * system code 0. */
SG_API int SgCoordRefCreate(SG_COORDREF* ref);
SG_API int SgCoordRefFree(SG_COORDREF ref);
SG_API int SgCoordRefDuplicate(SG_COORDREF from, SG_COORDREF to);
/* 1 when both grids (origins, units, precision) and codes are the same, else 0. */
SG_API int SgCoordRefIsEqual(SG_COORDREF a, SG_COORDREF b);
/* 1 when every setting of both is the same (grids, codes, identifiers,
 * cluster tolerances, flags and the very same coordinate system object),
 * else 0: a shape made on one is the shape made on the other. */
SG_API int SgCoordRefIsIdentical(SG_COORDREF a, SG_COORDREF b);
/* Sets the grid explicitly; units must be finite and > 0. */
SG_API int SgCoordRefSetXY(SG_COORDREF ref, double falseX, double falseY, double xyUnits);
/* Fits the grid to a rectangle: the false origin is its lower-left corner
 * and xyUnits is the largest power of ten with which every coordinate up to
 * four times the rectangle's larger side away from that corner (in x and in
 * y, either way) is held; so the rectangle and a margin of three times its
 * size around it fit. A rectangle of no size is taken as one of side
 * max(1, 1e-6 * its largest coordinate magnitude). */
SG_API int SgCoordRefSetXYByEnvelope(SG_COORDREF ref, const SG_ENVELOPE* rect);
/* xyUnits: stored units per coordinate unit (resolution 1 / xyUnits). */
SG_API int SgCoordRefGetXY(SG_COORDREF ref, double* falseX, double* falseY, double* xyUnits);
/* The extent of coordinates the grid can hold. */
SG_API int SgCoordRefGetXYEnvelope(SG_COORDREF ref, SG_ENVELOPE* extent);
SG_API int SgCoordRefSetZ(SG_COORDREF ref, double falseZ, double zUnits);
SG_API int SgCoordRefGetZ(SG_COORDREF ref, double* falseZ, double* zUnits);
SG_API int SgCoordRefSetM(SG_COORDREF ref, double falseM, double mUnits);
SG_API int SgCoordRefGetM(SG_COORDREF ref, double* falseM, double* mUnits);
/* 32 or 64; anything else gives SG_INVALID_PRECISION. */
SG_API int SgCoordRefSetPrecision(SG_COORDREF ref, int32_t precision);
SG_API int SgCoordRefGetPrecision(SG_COORDREF ref, int32_t* precision);
/* SG_SUCCESS when the 64-bit reference high may stand in for the 32-bit
 * reference basic: the same coordinate system and axes, and every point of
 * basic's grid a point of high's (high's units a whole multiple of basic's,
 * basic's origins on high's grid at or above high's);
 * SG_INCOMPATIBLE_COORDREFS otherwise, SG_INVALID_PRECISION when basic is
 * not 32-bit or high not 64-bit. */
SG_API int SgCoordrefHighBasicCompatible(SG_COORDREF basic, SG_COORDREF high);
/* The coordinate-system code the reference is tagged with (not interpreted). */
SG_API int SgCoordRefSetCoordSys(SG_COORDREF ref, int32_t code);
SG_API int SgCoordRefGetCoordSys(SG_COORDREF ref, int32_t* code);

/* ---- Shapes: life cycle ----------------------------------------------------- */
/* An empty (nil) shape holding a copy of ref. */
SG_API int SgShapeCreate(SG_COORDREF ref, SG_SHAPE* shape);
SG_API int SgShapeFree(SG_SHAPE shape);
/* Frees count shapes and the array itself (arrays the library returned). */
SG_API int SgShapeFreeArray(int32_t count, SG_SHAPE* shapes);
/* Copies the shape's coordinate reference into an existing reference. */
SG_API int SgShapeGetCoordRef(SG_SHAPE shape, SG_COORDREF ref);
SG_API int SgShapeMakeNil(SG_SHAPE shape);
/* to becomes a copy of from, coordinate reference included. */
SG_API int SgShapeDuplicate(SG_SHAPE from, SG_SHAPE to);
SG_API int SgShapeSetReadOnly(SG_SHAPE shape, int readOnly);

/* ---- Shapes: building --------------------------------------------------------
 * points: pointCount coordinate pairs; z, m: null or pointCount values.
 * partOffsets: partCount indexes of the first point of each part, starting
 * at 0 and strictly increasing, each below pointCount; null is allowed for
 * partCount 1. pointCount 0 (with partCount 0) makes a nil shape.
 * Lines: each part needs two distinct points (repeated consecutive points
 * are dropped). Polygons: each part is one ring, closed when it is not;
 * rings with fewer than three distinct points or no area are dropped; the
 * library nests the rings (a ring inside an odd number of others is a hole
 * of the smallest ring around it), whatever their orientation. Rings that
 * cross or overlap give SG_POLY_SHELLS_OVERLAP, a ring crossing itself
 * SG_SELF_INTERSECTING, rings that touch along an edge
 * SG_SHAPE_INTEGRITY_ERROR, and no ring with area SG_ZERO_AREA_POLYGON. */
SG_API int SgShapeGeneratePoint(int32_t pointCount, const SG_POINT* points, const double* z,
                                const double* m, SG_SHAPE shape);
SG_API int SgShapeGenerateLine(int32_t pointCount, int32_t partCount, const int32_t* partOffsets,
                               const SG_POINT* points, const double* z, const double* m,
                               SG_SHAPE shape);
SG_API int SgShapeGeneratePolygon(int32_t pointCount, int32_t partCount, const int32_t* partOffsets,
                                  const SG_POINT* points, const double* z, const double* m,
                                  SG_SHAPE shape);
/* The polygon SgShapeGeneratePolygon(5, 1, NULL, points, NULL, NULL,
 * shape) makes of five points, the same in every respect (its points, the
 * turn the caller gave its ring, its bounds, or the refusal): made at once
 * when the points, on the shape's grid, go round an axis-aligned box from a
 * corner back to it (a search's box filter), else by that build. */
SG_API int SgShapeGenerateBoxRing(const SG_POINT* points, SG_SHAPE shape);
/* A polygon in the form this library gives its own polygons (stored
 * units, every ring closed and without repeated points, shells clockwise
 * each followed by its holes counter-clockwise, the rings of `count` pairs
 * at xy divided by one pair of `separator`s), taken as it stands: the
 * rings are neither nested nor checked again, so only points this library
 * made (a stored record of one of its polygons) may come this way. A
 * record in any other form gives SG_INVALID_SHAPE and leaves the shape as
 * it was, for SgShapeGeneratePolygon to build. */
SG_API int SgShapeLoadStoredPolygon(int32_t count, const int64_t* xy, int64_t separator,
                                    SG_SHAPE shape);

/* ---- Shapes: reading back ------------------------------------------------- */
SG_API int SgShapeGetType(SG_SHAPE shape, int32_t* entityType);
SG_API int SgShapeGetNumParts(SG_SHAPE shape, int32_t* parts, int32_t* subparts);
/* part 0: all points; part k (1-based) with subpart 0: the points of part k;
 * subpart j (1-based): the points of that subpart of part k. */
SG_API int SgShapeGetNumPoints(SG_SHAPE shape, int32_t part, int32_t subpart, int32_t* points);
/* Fills any of the arrays that is not null: partOffsets[parts] (index of each
 * part's first subpart), subpartOffsets[subparts] (index of each subpart's
 * first point), points, z, m (z and m only when the shape has them, else
 * SG_INVALID_PARAM_VALUE). rotation: SG_ROTATION_... */
SG_API int SgShapeGetAllPoints(SG_SHAPE shape, int32_t rotation, int32_t* partOffsets,
                               int32_t* subpartOffsets, SG_POINT* points, double* z, double* m);
/* part 0: the whole shape; part k (1-based): that part. An empty envelope
 * (nil shape) gives SG_INVALID_SHAPE. */
SG_API int SgShapeGetExtent(SG_SHAPE shape, int32_t part, SG_ENVELOPE* extent);
/* Area of polygons (holes subtracted; 0 for points and lines). */
SG_API int SgShapeGetArea(SG_SHAPE shape, int32_t part, double* area);
/* Length of lines, perimeter of polygons (holes included), 0 for points. */
SG_API int SgShapeGetLength(SG_SHAPE shape, int32_t part, double* length);

SG_API int SgShapeIsNil(SG_SHAPE shape);
SG_API int SgShapeIsPoint(SG_SHAPE shape);
SG_API int SgShapeIsLine(SG_SHAPE shape);
SG_API int SgShapeIsMultipart(SG_SHAPE shape);
SG_API int SgShapeIsPolygon(SG_SHAPE shape);
SG_API int SgShapeIs3D(SG_SHAPE shape);
SG_API int SgShapeIsMeasured(SG_SHAPE shape);
SG_API int SgShapeIsReadOnly(SG_SHAPE shape);

/* ---- Operations --------------------------------------------------------------
 * Both operands must be on equal grids (SG_INCOMPATIBLE_COORDREFS). The
 * result shape receives the first operand's coordinate reference; it may be
 * the same handle as an operand. Results carry no z or measures. */

/* All pieces of a intersected with b, one shape per dimension present, the
 * highest dimension first (areas, then lines, then points); count 0 and a
 * null array when they do not meet. Free with SgShapeFreeArray. */
SG_API int SgShapeIntersect(SG_SHAPE a, SG_SHAPE b, int32_t* count, SG_SHAPE** shapes);
/* The part of shape inside rect, of the shape's own dimension (a polygon
 * touching the rectangle only along an edge gives a nil result). */
SG_API int SgShapeClip(SG_SHAPE shape, const SG_ENVELOPE* rect, SG_SHAPE result);
/* a and b of one kind (points, lines or areas; nil goes with anything). */
SG_API int SgShapeUnion(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result);
/* a minus b, of a's dimension. */
SG_API int SgShapeDifference(SG_SHAPE a, SG_SHAPE b, SG_SHAPE result);
/* The area within distance of the shape (a negative distance shrinks
 * polygons and gives nil for points and lines). SG_TOO_MANY_POINTS when the
 * result has more than maxPoints points (maxPoints must be above 0);
 * SG_BUFFER_OUT_OF_BOUNDS when it leaves the grid. Arcs are drawn with 16
 * segments per quarter circle. */
SG_API int SgShapeGenerateBuffer(SG_SHAPE shape, double distance, int32_t maxPoints,
                                 SG_SHAPE result);
/* matrix: nine int32_t (see above), relations: SG_REL_... bits. */
SG_API int SgShapeFindRelation(SG_SHAPE a, SG_SHAPE b, int32_t* matrix, int32_t* relations);

/* ---- Prepared shapes ---------------------------------------------------------
 * A shape made ready for many relation tests against shapes on its grid: the
 * engine indexes its edges once. The prepared shape holds its own copy of the
 * shape and of its coordinate reference; one prepared shape is used by one
 * thread at a time. */
SG_API int SgPreparedCreate(SG_SHAPE shape, SG_PREPARED* prepared);
SG_API int SgPreparedFree(SG_PREPARED prepared);
/* *meet: 1 when the interiors of the prepared shape and b have a point in
 * common (SG_REL_INTERIOR_INTERSECT of SgShapeFindRelation(prepared, b)),
 * else 0. b must be on an equal grid (SG_INCOMPATIBLE_COORDREFS). */
SG_API int SgPreparedInteriorsMeet(SG_PREPARED prepared, SG_SHAPE b, int32_t* meet);

/* ---- Coordinate systems, descriptions and tolerances of a reference ---------
 * A reference may carry a horizontal coordinate system and a vertical one
 * (objects of the projection engine, libprojeng) and the text it travels
 * with: its description (at most SG_DESCRIPTION_MAX - 1 characters). The
 * systems are held by copy: the setters clone what they are given, the
 * getters hand out a clone the caller deletes (pe_coordsys_del); null when
 * the reference has none. Copies of a reference share its systems. */
#define SG_DESCRIPTION_MAX 1024
struct pe_object;
/* A system of the engine's database by code (geographic or projected):
 * SG_INVALID_COORDSYS_ID when there is none. Sets the code and the text. */
SG_API int SgCoordRefSetById(SG_COORDREF ref, int32_t code);
SG_API int SgCoordRefGetId(SG_COORDREF ref, int32_t* code);
/* A system from its text (WKT): SG_INVALID_COORDSYS_DESC when the engine
 * cannot read it or it is too long; an empty text removes the system. The
 * text is kept as given. */
SG_API int SgCoordRefSetByDescription(SG_COORDREF ref, const char* text);
/* description: room for SG_DESCRIPTION_MAX bytes; "" without a system. */
SG_API int SgCoordRefGetDescription(SG_COORDREF ref, char* description);
/* null removes the system; a system without a text form is refused
 * (SG_INVALID_COORDSYS_DESC). */
SG_API int SgCoordRefSetCoordSysObject(SG_COORDREF ref, struct pe_object* cs);
SG_API int SgCoordRefGetCoordSysObject(SG_COORDREF ref, struct pe_object** cs);
SG_API int SgCoordRefSetVertCsById(SG_COORDREF ref, int32_t code);
SG_API int SgCoordRefGetVertCsId(SG_COORDREF ref, int32_t* code);
SG_API int SgCoordRefSetVertCs(SG_COORDREF ref, struct pe_object* vcs);
SG_API int SgCoordRefGetVertCs(SG_COORDREF ref, struct pe_object** vcs);
SG_API int SgCoordRefSetSrId(SG_COORDREF ref, int32_t srid);
SG_API int SgCoordRefGetSrId(SG_COORDREF ref, int32_t* srid);
/* Cluster tolerances (finite, 0 or more). A getter of a reference whose
 * tolerances were never set gives 0 and SG_NO_CLUSTER_TOLERANCE. */
SG_API int SgCoordRefSetXYClusterTol(SG_COORDREF ref, double tolerance);
SG_API int SgCoordRefGetXYClusterTol(SG_COORDREF ref, double* tolerance);
SG_API int SgCoordRefSetZClusterTol(SG_COORDREF ref, double tolerance);
SG_API int SgCoordRefGetZClusterTol(SG_COORDREF ref, double* tolerance);
SG_API int SgCoordRefSetMClusterTol(SG_COORDREF ref, double tolerance);
SG_API int SgCoordRefGetMClusterTol(SG_COORDREF ref, double* tolerance);
/* The reference's flag word. SG_COORDREF_NO_CLUSTER_TOL: its cluster
 * tolerances count as not set (the getters give 0 and
 * SG_NO_CLUSTER_TOLERANCE; the values stay); a new reference has it, a
 * tolerance set clears it. The other bits are kept as given. */
enum { SG_COORDREF_NO_CLUSTER_TOL = 0x8 };
SG_API int SgCoordRefGetFlags(SG_COORDREF ref, int32_t* flags);
SG_API int SgCoordRefSetFlags(SG_COORDREF ref, int32_t flags);
/* The z and measure values the grid can hold, and grids fitted to a range
 * the way SgCoordRefSetXYByEnvelope fits one to a rectangle. */
SG_API int SgCoordRefGetZRange(SG_COORDREF ref, double* minValue, double* maxValue);
SG_API int SgCoordRefSetZByRange(SG_COORDREF ref, double minValue, double maxValue);
SG_API int SgCoordRefGetMRange(SG_COORDREF ref, double* minValue, double* maxValue);
SG_API int SgCoordRefSetMByRange(SG_COORDREF ref, double minValue, double maxValue);

/* ---- Projection --------------------------------------------------------------
 * from projected into ref's coordinate system and grid (both references need
 * a system; SG_PROJECTION_ERROR otherwise or when a point cannot be
 * converted, SG_COORD_OUT_OF_BOUNDS when one leaves ref's grid). geogtran:
 * null, or a transformation joining the two geographic systems (either way
 * round; another is SG_PROJECTION_ERROR). z and measures are carried onto the new grid unchanged.
 */
SG_API int SgShapeChangeCoordRef(SG_SHAPE from, SG_COORDREF ref, struct pe_object* geogtran,
                                 SG_SHAPE result);

/* ---- Search comparisons ------------------------------------------------------
 * A filter shape prepared for comparing with many shapes on its grid by a
 * search method: 0 and 1 envelopes meet; 2, 5 and 6 the shapes have a point
 * in common; 3 their interiors cross in points only; 4 they share a stretch
 * of line; 7 their interiors meet; 8 their interiors meet and their
 * boundaries do not; 9 the filter lies in the shape; 10 the shape lies in
 * the filter; 11 the filter lies in the shape's interior; 12 the shape lies
 * in the filter's interior; 13 the filter's first vertex lies in or on the
 * shape; 15 both are the same point set; 16 always, with the matrix filled
 * for SgEvaluateRelation (sgshapeops.h). 14 and others: SG_INVALID_SEARCH_METHOD.
 * SgsSrchComp answers SG_SUCCESS when related, SG_FAILURE when not (a nil
 * shape relates to nothing), another code on failure; matrix (nine
 * int32_t, see SgShapeFindRelation) is filled for method 16 and, with
 * calcMasks, mask receives the SG_REL_ bits. */
typedef struct SgSearchRec* SG_SEARCH;
SG_API int SgSearchCreate(SG_SHAPE filter, int32_t method, SG_SEARCH* search);
SG_API int SgSearchFree(SG_SEARCH search);
SG_API int SgsSrchComp(SG_SEARCH search, SG_SHAPE shape, int32_t method, int32_t* mask,
                       int32_t* matrix, int32_t calcMasks);
/* The comparison of methods 2, 5 and 6 for a filter that is an upright
 * rectangle, made on a shape's grid points as stored (count x, y pairs in
 * xy, its rings, paths or points parted by pairs of separator) of the kind
 * (SG_SHAPE_POINT, _LINE, _SIMPLE_LINE or _AREA, multi-part or not) on the
 * grid of ref, without building the shape: SG_SUCCESS when related,
 * SG_FAILURE when not, SG_ENVELOPE_UNDECIDED when the filter, the method or
 * the grid asks for SgsSrchComp. The points are taken as a shape built
 * from them would hold them (a valid shape's). */
SG_API int SgsBoxSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind,
                            int32_t count, const int64_t* xy, int64_t separator);

/* The comparison of the methods a shape that is the filter itself answers
 * (2, 5, 6, 7, 9, 10, 13 and 15) for an area filter and an area's grid
 * points as stored (count x, y pairs in xy, its rings parted by pairs of
 * separator, which lies off the grid) on the grid of ref: SG_SUCCESS when
 * the points are the filter's record, ring after ring (the shape read from
 * them would be the filter, related to it by each of those methods),
 * SG_ENVELOPE_UNDECIDED for anything else (SgsSrchComp decides). */
SG_API int SgsSameSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind,
                             int32_t count, const int64_t* xy, int64_t separator);
/* What SgsBoxSrchPoints, and then SgsSameSrchPoints when it leaves the
 * comparison undecided, answer for a candidate of the kind on the grid of
 * ref whose stored points are the filter's own record (SgsShapeGetSystem
 * of its shape, each subpart after the first opened by one pair of
 * separator): the answer for a candidate known to hold those points,
 * without the points. */
SG_API int SgsSelfSrchPoints(SG_SEARCH search, SG_COORDREF ref, int32_t method, int32_t kind,
                             int64_t separator);

#ifdef __cplusplus
}
#endif

/* Construction, conversions, editing, measures, text and binary forms. */
#include "sgshapeops.h"
