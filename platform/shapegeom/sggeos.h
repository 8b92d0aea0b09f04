// The bridge to the geometry engine: one context per thread, shapes to
// engine geometries and back. Engine geometries are built in stored units
// (the integer grid values as doubles), so overlays run with a grid size of
// 1 and their results land exactly on the shape grid.
#pragma once

#ifndef GEOS_USE_ONLY_R_API
#define GEOS_USE_ONLY_R_API
#endif
#include <geos_c.h>

#include <memory>
#include <vector>

#include "sgrecord.h"

namespace sg {

// This thread's engine context (made on first use, finished at thread exit).
GEOSContextHandle_t geosContext();

struct GeomDeleter {
    void operator()(GEOSGeometry* g) const;
};
using GeomPtr = std::unique_ptr<GEOSGeometry, GeomDeleter>;

using Ring = std::vector<SysPoint>;

// A linear ring (closed point list) as an engine ring; null on failure.
GeomPtr makeRing(const Ring& ring);
// A polygon of a shell and holes; null on failure.
GeomPtr makePolygon(const Ring& shell, const std::vector<const Ring*>& holes);

// The shape as an engine geometry (an empty collection for nil).
int shapeToGeos(const SgShapeRec& s, GeomPtr& out);
// The shape's engine geometry, made once and kept with the record until
// its geometry changes (read only; owned by the record).
int shapeEngineGeometry(const SgShapeRec& s, const GEOSGeometry*& out);
// A shape's engine geometry with its prepared (indexed) form, freed together.
struct PreparedGeometry {
    GeomPtr geometry;
    const GEOSPreparedGeometry* prepared = nullptr;
    PreparedGeometry() = default;
    PreparedGeometry(const PreparedGeometry&) = delete;
    PreparedGeometry& operator=(const PreparedGeometry&) = delete;
    ~PreparedGeometry();
    // Makes both from s (not nil) with context h; SG_ code.
    int prepare(GEOSContextHandle_t h, const SgShapeRec& s);
};

// This thread's context and the engine geometries of two shapes.
struct EnginePair {
    GEOSContextHandle_t h = nullptr;
    const GEOSGeometry* a = nullptr;
    const GEOSGeometry* b = nullptr;
};
int enginePair(const SgShapeRec& a, const SgShapeRec& b, EnginePair& out);

// Whether one of up to 32 vertices spread over s lies in the interior of
// the prepared area: 1, 0, or -1 for an engine failure. (An area's interior
// holding a vertex of s holds interior points of s near it too.)
int vertexInPreparedInterior(GEOSContextHandle_t h, const GEOSPreparedGeometry* area,
                             const SgShapeRec& s);
// Keeps `g` (the engine form of the record's present geometry) with it.
void keepEngineGeometry(const SgShapeRec& s, GeomPtr g);

// The pieces of an engine result sorted by dimension, snapped to the grid.
struct Pieces {
    std::vector<std::vector<Ring>> polygons; // shell first, then holes
    std::vector<Ring> lines;
    std::vector<SysPoint> points;
    // The engine form of the area pieces once checked (empty otherwise);
    // handed to the shape they are written into.
    GeomPtr areaEngine;
    // The area pieces already written as a shape's geometry while they were
    // checked (null otherwise); handed to the shape they are written into.
    std::unique_ptr<SgShapeRec> areaShape;
    int maxDim() const {
        return !polygons.empty() ? 2 : !lines.empty() ? 1 : !points.empty() ? 0 : -1;
    }
};
int collectPieces(GEOSContextHandle_t h, const GEOSGeometry* g, int64_t limit, Pieces& out);

// Replaces the geometry of s by the pieces of one dimension (0, 1 or 2);
// polygons are oriented shells clockwise, holes counter-clockwise.
void piecesToShape(Pieces& p, int dim, SgShapeRec& s);

// Whether an area shape is valid by the engine's rules by a plain exact test
// on the grid: each ring simple, no two rings with a point in common, holes
// inside their shells and not in one another, polygons inside another only
// within its holes. False also when the test cannot tell (rings touching,
// many rings): the engine's check then answers.
bool areasPlainlyValid(const SgShapeRec& s);

// The intersection matrix (row-major, interior, boundary, exterior; -1 for
// none) of two polygons of one simple ring each whose rings have no point in
// common or only cross each other inside edges of both, worked out exactly on
// the grid. False for every other pair, which the engine answers.
bool simpleRingsMatrix(const SgShapeRec& a, const SgShapeRec& b, int matrix[9]);

// Shared clean-up of point lists.
void dropRepeats(Ring& r);
// Closes, drops repeats; false when fewer than three distinct points or no area.
bool tidyRing(Ring& r);

} // namespace sg
