/*
 * Turns plain point lists or well-known text into shapes, and shapes back into points and text
 * that tests can compare. GEOS is used here only to parse text: a parsed geometry is flattened
 * into lists of points, which take the same route into the generate calls as lists a test passes
 * directly. On the way back, readBack fetches flat arrays with start indexes, and ring and toWkt
 * cut them up again. Build helpers hand the library's return code to the test, while text that
 * cannot be used throws.
 */
#include "sgtesthelp.h"

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace sgtest {

namespace {

// One GEOS context per thread, made on the thread's first call and finished when the thread ends,
// since a handle must not be used by two threads at once.
GEOSContextHandle_t ctx() {
    thread_local struct Ctx {
        GEOSContextHandle_t h = GEOS_init_r();
        ~Ctx() { GEOS_finish_r(h); }
    } c;
    return c.h;
}

// The geometry must be a point, a line or a ring. The sequence still belongs to it, so nothing is
// destroyed here.
Pts seqPoints(const GEOSGeometry* g) {
    const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx(), g);
    unsigned n = 0;
    GEOSCoordSeq_getSize_r(ctx(), seq, &n);
    Pts out(n);
    for (unsigned i = 0; i < n; ++i) {
        GEOSCoordSeq_getX_r(ctx(), seq, i, &out[i].x);
        GEOSCoordSeq_getY_r(ctx(), seq, i, &out[i].y);
    }
    return out;
}

std::vector<Pts> polygonRings(const GEOSGeometry* g) {
    std::vector<Pts> rings{seqPoints(GEOSGetExteriorRing_r(ctx(), g))};
    int n = GEOSGetNumInteriorRings_r(ctx(), g);
    for (int i = 0; i < n; ++i)
        rings.push_back(seqPoints(GEOSGetInteriorRingN_r(ctx(), g, i)));
    return rings;
}

// Each offset is taken before its points are appended, so it is the index of that part's first
// point. Two rings of 5 points give offsets 0 and 5, with n 10 and np 2.
int generate(SG_SHAPE s, const std::vector<Pts>& parts, bool polygon) {
    Pts all;
    std::vector<int32_t> offs;
    for (const Pts& p : parts) {
        offs.push_back(static_cast<int32_t>(all.size()));
        all.insert(all.end(), p.begin(), p.end());
    }
    const int32_t n = static_cast<int32_t>(all.size());
    const int32_t np = static_cast<int32_t>(offs.size());
    return polygon ? SgShapeGeneratePolygon(n, np, offs.data(), all.data(), nullptr, nullptr, s)
                   : SgShapeGenerateLine(n, np, offs.data(), all.data(), nullptr, nullptr, s);
}

void appendCoords(std::ostringstream& o, const Pts& p) {
    o << "(";
    for (size_t i = 0; i < p.size(); ++i)
        o << (i ? ", " : "") << p[i].x << " " << p[i].y;
    o << ")";
}

} // namespace

CoordRef::CoordRef(double minx, double miny, double maxx, double maxy) {
    SgCoordRefCreate(&ref);
    SG_ENVELOPE e{minx, miny, maxx, maxy};
    SgCoordRefSetXYByEnvelope(ref, &e);
}
CoordRef::~CoordRef() {
    SgCoordRefFree(ref);
}

Shape::Shape(SG_COORDREF ref) {
    SgShapeCreate(ref, &shape);
}
Shape::~Shape() {
    SgShapeFree(shape);
}

int makePolygon(SG_SHAPE s, const std::vector<Pts>& rings) {
    return generate(s, rings, true);
}
int makeLine(SG_SHAPE s, const std::vector<Pts>& paths) {
    return generate(s, paths, false);
}
int makePoints(SG_SHAPE s, const Pts& pts) {
    return SgShapeGeneratePoint(static_cast<int32_t>(pts.size()), pts.data(), nullptr, nullptr, s);
}

int fromWkt(const std::string& wkt, SG_SHAPE s) {
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx());
    GEOSGeometry* g = GEOSWKTReader_read_r(ctx(), reader, wkt.c_str());
    // Destroyed before the null check so that the throw does not leak it; the parsed geometry does
    // not depend on the reader.
    GEOSWKTReader_destroy_r(ctx(), reader);
    if (!g)
        throw std::runtime_error("bad test wkt: " + wkt);
    int rc = 0;
    int type = GEOSGeomTypeId_r(ctx(), g);
    // A single geometry counts as a collection of one, which lets the single and multi types share
    // a case.
    int n = GEOSGetNumGeometries_r(ctx(), g);
    switch (type) {
    case GEOS_POINT:
    case GEOS_MULTIPOINT: {
        Pts pts;
        for (int i = 0; i < n; ++i) {
            Pts p = seqPoints(GEOSGetGeometryN_r(ctx(), g, i));
            pts.insert(pts.end(), p.begin(), p.end());
        }
        rc = makePoints(s, pts);
        break;
    }
    case GEOS_LINESTRING:
    case GEOS_MULTILINESTRING: {
        std::vector<Pts> paths;
        for (int i = 0; i < n; ++i)
            paths.push_back(seqPoints(GEOSGetGeometryN_r(ctx(), g, i)));
        rc = makeLine(s, paths);
        break;
    }
    case GEOS_POLYGON:
    case GEOS_MULTIPOLYGON: {
        // Rings of all polygons go into one flat list, so which hole came from which polygon is
        // not passed on.
        std::vector<Pts> rings;
        for (int i = 0; i < n; ++i)
            for (Pts& r : polygonRings(GEOSGetGeometryN_r(ctx(), g, i)))
                rings.push_back(r);
        rc = makePolygon(s, rings);
        break;
    }
    default:
        // The throw skips the shared cleanup below, so the geometry is freed here.
        GEOSGeom_destroy_r(ctx(), g);
        throw std::runtime_error("unsupported test wkt: " + wkt);
    }
    GEOSGeom_destroy_r(ctx(), g);
    return rc;
}

// The last subpart has no successor and runs to the end of the points. With subparts 0 and 5 and
// 10 points, ring(1) is points 5 to 9. The caller must keep k below subparts.size().
Pts ReadBack::ring(size_t k) const {
    size_t a = subparts[k];
    size_t b = k + 1 < subparts.size() ? subparts[k + 1] : pts.size();
    return Pts(pts.begin() + a, pts.begin() + b);
}

// Stops at the first call that returns nonzero and keeps that code in rc. The counts come first
// because the vectors must have their full size before the last call fills them.
ReadBack readBack(SG_SHAPE s, int32_t rotation) {
    ReadBack r;
    int32_t np = 0, ns = 0, n = 0;
    if ((r.rc = SgShapeGetType(s, &r.type)))
        return r;
    if ((r.rc = SgShapeGetNumParts(s, &np, &ns)))
        return r;
    if ((r.rc = SgShapeGetNumPoints(s, 0, 0, &n)))
        return r;
    r.parts.resize(np);
    r.subparts.resize(ns);
    r.pts.resize(n);
    r.rc = SgShapeGetAllPoints(s, rotation, r.parts.data(), r.subparts.data(), r.pts.data(),
                               nullptr, nullptr);
    return r;
}

std::string toWkt(SG_SHAPE s) {
    ReadBack r = readBack(s);
    std::ostringstream o;
    // 17 significant digits let a double survive the trip through text unchanged.
    o.precision(17);
    if (SgShapeIsNil(s))
        return "GEOMETRYCOLLECTION EMPTY";
    if (SgShapeIsPoint(s)) {
        o << "MULTIPOINT (";
        for (size_t i = 0; i < r.pts.size(); ++i)
            o << (i ? ", " : "") << "(" << r.pts[i].x << " " << r.pts[i].y << ")";
        o << ")";
    } else if (SgShapeIsLine(s)) {
        o << "MULTILINESTRING (";
        for (size_t k = 0; k < r.subparts.size(); ++k) {
            if (k)
                o << ", ";
            appendCoords(o, r.ring(k));
        }
        o << ")";
    } else {
        o << "MULTIPOLYGON (";
        for (size_t p = 0; p < r.parts.size(); ++p) {
            // Parts index into subparts, not into points. With parts 0 and 2 and three subparts,
            // the first polygon takes rings 0 and 1, the second ring 2.
            size_t a = r.parts[p], b = p + 1 < r.parts.size() ? r.parts[p + 1] : r.subparts.size();
            o << (p ? ", " : "") << "(";
            for (size_t k = a; k < b; ++k) {
                if (k > a)
                    o << ", ";
                appendCoords(o, r.ring(k));
            }
            o << ")";
        }
        o << ")";
    }
    return o.str();
}

// Shoelace sum. The ring must repeat its first point at the end, as no closing edge is added. The
// square (0 0, 0 10, 10 10, 10 0, 0 0) sums to -200 and gives -100, negative because it runs
// clockwise.
double signedArea(const Pts& ring) {
    double sum = 0;
    for (size_t i = 0; i + 1 < ring.size(); ++i)
        sum += ring[i].x * ring[i + 1].y - ring[i + 1].x * ring[i].y;
    return sum / 2;
}

double area(SG_SHAPE s) {
    // Stays -1, which no real area can be, if the call does not set it.
    double a = -1;
    SgShapeGetArea(s, 0, &a);
    return a;
}

int32_t numPoints(SG_SHAPE s) {
    int32_t n = -1;
    SgShapeGetNumPoints(s, 0, 0, &n);
    return n;
}

bool containsPoint(SG_SHAPE s, double x, double y) {
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    // The test point takes the shape's own coordinate reference, so both sides of the relation
    // share one.
    SgShapeGetCoordRef(s, ref);
    Shape pt(ref);
    SgCoordRefFree(ref);
    SG_POINT p{x, y};
    SgShapeGeneratePoint(1, &p, nullptr, nullptr, pt);
    int32_t m[9] = {0}, rel = 0;
    if (SgShapeFindRelation(pt, s, m, &rel))
        return false;
    return (rel & SG_REL_WITHIN) != 0;
}

Pts circle(double cx, double cy, double r, int n) {
    Pts p;
    for (int i = 0; i < n; ++i) {
        double a = -2 * M_PI * i / n; // clockwise
        p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    // Copying the first point closes the ring exactly, where computing it again at a full turn
    // could round differently. The result has n + 1 points, and n must be at least 1.
    p.push_back(p.front());
    return p;
}

} // namespace sgtest
