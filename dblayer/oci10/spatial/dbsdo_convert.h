// SDO_GEOMETRY values in memory and their conversion to and from the
// shapefile buffer in which shapes pass to and from the shape library.
//
// The record is plain data: the storage code binds its arrays to the
// database's collections and the fetch fills them from there; nothing here
// talks to the database.
//
// Every reader checks what it walks: a buffer's counts against its length,
// a record's counts against its arrays and its element offsets against its
// ordinates. A value that does not hold what it announces is refused, never
// read past.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

// One element triplet: offset (1-based position of the element's first
// ordinate), element type, interpretation.
struct sdoTRIPLET {
    int32_t offset = 0;
    int32_t etype = 0;
    int32_t interpretation = 0;
};

// Element types.
enum : int32_t {
    SDO_ETYPE_POINT = 1,
    SDO_ETYPE_LINESTRING = 2,
    SDO_ETYPE_POLYGON = 3,
    SDO_ETYPE_COMPOUND_LINESTRING = 4,
    SDO_ETYPE_COMPOUND_POLYGON = 5,
    SDO_ETYPE_POLYGON_EXTERIOR = 1003,
    SDO_ETYPE_POLYGON_INTERIOR = 2003,
    SDO_ETYPE_COMPOUND_POLYGON_EXTERIOR = 1005,
    SDO_ETYPE_COMPOUND_POLYGON_INTERIOR = 2005,
};

// Statuses besides 0.
enum {
    SDO_OUT_OF_MEMORY = -12,
    SDO_INVALID_SHAPE = -27,     // a record or buffer that does not hold what it announces
    SDO_OUTSIDE_GEODETIC = -369, // a search window wholly outside (-180,-90, 180,90)
};

// The image of one SDO_GEOMETRY object. cElements and cOrdinates count the
// entries in use; the arrays may be larger (a record reused by fetches).
struct sdoGEOMETRY {
    uint32_t gtype = 0; // DLTT; gtype / 1000 ordinates per vertex
    int32_t srid = 0;
    int32_t hasM = 0;
    int32_t hasZ = 0;
    int32_t hasIDs = 0;
    double point_x = 0, point_y = 0, point_z = 0, point_m = 0;
    int32_t point_id = 0;
    int32_t cElements = 0;
    int32_t element_capacity = 0;
    int32_t cOrdinates = 0;
    int32_t ordinate_capacity = 0;
    std::vector<sdoTRIPLET> elements;
    std::vector<double> ordinates;
    std::vector<double> measures; // per vertex, when the ordinates carry none
    std::vector<int32_t> ids;     // per vertex
};

using sdoGEOMETRY_Ptr = std::unique_ptr<sdoGEOMETRY>;

sdoGEOMETRY_Ptr sdoGEOMETRY_Construct();
sdoTRIPLET sdoTRIPLET_Construct(int32_t offset, int32_t etype, int32_t interpretation);
// Empties the arrays and zeroes every field.
void sdoGEOMETRY_Clear(sdoGEOMETRY* geometry);

// ---- Export: shapefile buffer (length bytes) to a new record ----

// Null for a buffer with no export path or one that is not whole. tolerance:
// an arc that close to its chord (or that small) leaves as a straight
// segment. status is written by the rectangle step only (0 or -369).
sdoGEOMETRY_Ptr ExportToSDOGeometry(double tolerance, const uint8_t* buffer, int32_t length,
                                    int wantZ, int wantM, int optimizeRectangle, int* status);
sdoGEOMETRY_Ptr ExportToNil(const uint8_t* buffer, int32_t length, int wantZ, int wantM);
sdoGEOMETRY_Ptr ExportToSDOPoint(const uint8_t* buffer, int32_t length, int wantZ, int wantM);
sdoGEOMETRY_Ptr ExportToSDOMultipoint(const uint8_t* buffer, int32_t length, int wantZ, int wantM);
sdoGEOMETRY_Ptr ExportToSDOPoly(double tolerance, const uint8_t* buffer, int32_t length, int wantZ,
                                int wantM);
// The optimized rectangle of an exported polygon (cleared on return).
sdoGEOMETRY_Ptr ExportToOptRec(sdoGEOMETRY* polygon, int* status);

// 1 when the buffer exports as it stands, 0 (notExportable 1) when its
// curves hold a segment other than a circular arc or it is not a shape.
int CanExportToSDOGeometry(const uint8_t* buffer, int32_t length, int* notExportable);

// ---- Import: a record to a shapefile buffer ----

// Fills *buffer (malloc'd, *capacity bytes; grown when too small) with the
// record's shape: *size its length, *shapeType its type word, *flagOut 0.
// An unsupported gtype gives size 0 and status 0 (shape type 0, except for
// collections, which leave it). 0, SDO_INVALID_SHAPE for a record whose
// counts, offsets or elements are inconsistent (an arc element whose
// vertices make no whole arcs, a sub-element of no known kind),
// SDO_OUT_OF_MEMORY. interiorPointArcs: curve records give a point on the
// arc rather than its centre. The record may be modified (orientation).
int ImportFromSDOGeometry(sdoGEOMETRY* geometry, int interiorPointArcs, int32_t* capacity,
                          uint8_t** buffer, int32_t* size, int32_t* shapeType, int* flagOut);

// ---- Orientation ----

// Reverses the vertex order of every ring element (rectangles stay). 0 or
// SDO_INVALID_SHAPE (nothing changed).
int sdoGEOMETRY_ReverseOrientation(sdoGEOMETRY* geometry);
// 0 when an element's orientation cannot be told from its etype alone.
int sdoGEOMETRY_OrientationKnown(const sdoGEOMETRY* geometry);

// ---- Diagnostics ----

// The record as text (never longer than its own bound, "..." when cut).
std::unique_ptr<char[]> sdoGEOMETRY_AsText(const sdoGEOMETRY* geometry);
const char* ETYPE_AsText(int32_t etype);
const char* GTYPE_AsText(uint32_t gtype);
