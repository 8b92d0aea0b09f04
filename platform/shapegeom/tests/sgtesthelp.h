// Small helpers shared by the shapegeom tests: owning handles, building
// shapes from rings or well-known text, reading them back.
#pragma once

#include <string>
#include <vector>

#include "shapegeom.h"

namespace sgtest {

using Pts = std::vector<SG_POINT>;

struct CoordRef {
    SG_COORDREF ref = nullptr;
    // A reference fitted to the rectangle.
    CoordRef(double minx = -1000, double miny = -1000, double maxx = 1000, double maxy = 1000);
    ~CoordRef();
    CoordRef(const CoordRef&) = delete;
    CoordRef& operator=(const CoordRef&) = delete;
    operator SG_COORDREF() const { return ref; }
};

struct Shape {
    SG_SHAPE shape = nullptr;
    explicit Shape(SG_COORDREF ref);
    ~Shape();
    Shape(const Shape&) = delete;
    Shape& operator=(const Shape&) = delete;
    operator SG_SHAPE() const { return shape; }
};

// Owns the array SgShapeIntersect returns.
struct ShapeArray {
    int32_t count = 0;
    SG_SHAPE* shapes = nullptr;
    ~ShapeArray() { SgShapeFreeArray(count, shapes); }
};

int makePolygon(SG_SHAPE s, const std::vector<Pts>& rings);
int makeLine(SG_SHAPE s, const std::vector<Pts>& paths);
int makePoints(SG_SHAPE s, const Pts& pts);
// POINT, MULTIPOINT, LINESTRING, MULTILINESTRING, POLYGON, MULTIPOLYGON.
int fromWkt(const std::string& wkt, SG_SHAPE s);

struct ReadBack {
    int rc = 0;
    int32_t type = -1;
    std::vector<int32_t> parts, subparts;
    Pts pts;
    // Points of subpart k.
    Pts ring(size_t k) const;
};
ReadBack readBack(SG_SHAPE s, int32_t rotation = SG_ROTATION_DEFAULT);

// The shape as well-known text, for the geometry engine's own checks.
std::string toWkt(SG_SHAPE s);

// Counter-clockwise positive.
double signedArea(const Pts& ring);
double area(SG_SHAPE s);
int32_t numPoints(SG_SHAPE s);
bool containsPoint(SG_SHAPE s, double x, double y);

// A regular polygon of n vertices around (cx, cy), clockwise.
Pts circle(double cx, double cy, double r, int n);

} // namespace sgtest
