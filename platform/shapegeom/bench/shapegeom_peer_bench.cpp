// Relations, overlays and buffers of the shape library side by side with
// GEOS called directly on the same coordinates, printing the time ratio
// (ours / GEOS). Operands are two overlapping wavy polygons of n vertices.
//
//   make + relate   both polygons made from coordinates, then their relation
//                   (what a caller holding coordinates pays)
//   make + prep.    one polygon made ready once, the other made from
//                   coordinates, then whether their interiors meet (GEOS:
//                   its prepared intersects)
//   prepared        the same test with both operands ready
//   relate          the relation of two ready operands
//   intersect, union, difference, buffer: overlays of ready operands,
//                   results read back as coordinates
//
// The two sides run in alternate rounds for about half a second in all (at
// least three rounds each); the best round of each counts.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include "shapegeom.h"

namespace {

std::vector<SG_POINT> wavyRing(double cx, double cy, double r, int n) {
    std::vector<SG_POINT> p;
    for (int i = 0; i < n; ++i) {
        double a = -2 * M_PI * i / n;
        double rr = r * (1 + 0.08 * std::sin(17 * a));
        p.push_back({cx + rr * std::cos(a), cy + rr * std::sin(a)});
    }
    p.push_back(p.front());
    return p;
}

using Run = std::function<void()>;

// Rounds of the two sides alternate, so that load on a shared machine falls
// on both alike; the best round of each counts (at least three rounds each,
// half a second in all).
void row(const char* what, int n, const Run& ours, const Run& peer) {
    using clock = std::chrono::steady_clock;
    double best[2] = {1e300, 1e300}, total = 0;
    const Run* run[2] = {&ours, &peer};
    for (int round = 0; (round < 6 || total < 0.5) && round < 200000; ++round) {
        auto t0 = clock::now();
        (*run[round % 2])();
        const double sec = std::chrono::duration<double>(clock::now() - t0).count();
        best[round % 2] = std::min(best[round % 2], sec);
        total += sec;
    }
    std::printf("  %-14s n=%-6d ours %10.1f us  GEOS %10.1f us  ratio %6.2f\n", what, n,
                best[0] * 1e6, best[1] * 1e6, best[0] / best[1]);
}

GEOSGeometry* geosPolygon(GEOSContextHandle_t h, const std::vector<SG_POINT>& ring) {
    GEOSCoordSequence* seq =
        GEOSCoordSeq_copyFromBuffer_r(h, &ring[0].x, static_cast<unsigned>(ring.size()), 0, 0);
    GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
    return GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
}

// Reads every coordinate of a result back, as callers of either library do.
size_t drainGeos(GEOSContextHandle_t h, const GEOSGeometry* g) {
    size_t n = 0;
    int parts = GEOSGetNumGeometries_r(h, g);
    for (int i = 0; i < parts; ++i) {
        const GEOSGeometry* p = GEOSGetGeometryN_r(h, g, i);
        if (GEOSGeomTypeId_r(h, p) != GEOS_POLYGON)
            continue;
        auto readRing = [&](const GEOSGeometry* r) {
            const GEOSCoordSequence* s = GEOSGeom_getCoordSeq_r(h, r);
            unsigned size = 0;
            GEOSCoordSeq_getSize_r(h, s, &size);
            std::vector<double> buf(2 * size_t(size));
            if (size)
                GEOSCoordSeq_copyToBuffer_r(h, s, buf.data(), 0, 0);
            n += size;
        };
        readRing(GEOSGetExteriorRing_r(h, p));
        for (int k = 0; k < GEOSGetNumInteriorRings_r(h, p); ++k)
            readRing(GEOSGetInteriorRingN_r(h, p, k));
    }
    return n;
}

size_t drainShape(SG_SHAPE s) {
    int32_t parts = 0, subparts = 0, points = 0;
    SgShapeGetNumParts(s, &parts, &subparts);
    SgShapeGetNumPoints(s, 0, 0, &points);
    std::vector<int32_t> po(size_t(parts) + 1), so(size_t(subparts) + 1);
    std::vector<SG_POINT> pts(size_t(points) + 1);
    SgShapeGetAllPoints(s, SG_ROTATION_DEFAULT, po.data(), so.data(), pts.data(), nullptr, nullptr);
    return size_t(points);
}

void compare(int n) {
    GEOSContextHandle_t h = GEOS_init_r();
    auto ra = wavyRing(0, 0, 100, n), rb = wavyRing(40, 30, 90, n);
    SG_COORDREF ref = nullptr;
    SgCoordRefCreate(&ref);
    SG_ENVELOPE e{-200, -200, 200, 200};
    SgCoordRefSetXYByEnvelope(ref, &e);
    SG_SHAPE a = nullptr, b = nullptr, out = nullptr;
    SgShapeCreate(ref, &a);
    SgShapeCreate(ref, &b);
    SgShapeCreate(ref, &out);
    const int32_t na = static_cast<int32_t>(ra.size()), nb = static_cast<int32_t>(rb.size());
    SgShapeGeneratePolygon(na, 1, nullptr, ra.data(), nullptr, nullptr, a);
    SgShapeGeneratePolygon(nb, 1, nullptr, rb.data(), nullptr, nullptr, b);
    GEOSGeometry* ga = geosPolygon(h, ra);
    GEOSGeometry* gb = geosPolygon(h, rb);
    int32_t matrix[9], rel = 0;
    volatile size_t sink = 0;

    row("make + relate", n, Run([&] {
            SgShapeGeneratePolygon(na, 1, nullptr, ra.data(), nullptr, nullptr, out);
            SgShapeGeneratePolygon(nb, 1, nullptr, rb.data(), nullptr, nullptr, a);
            SgShapeFindRelation(out, a, matrix, &rel);
        }),
        Run([&] {
            GEOSGeometry* x = geosPolygon(h, ra);
            GEOSGeometry* y = geosPolygon(h, rb);
            char* m = GEOSRelate_r(h, x, y);
            GEOSFree_r(h, m);
            GEOSGeom_destroy_r(h, x);
            GEOSGeom_destroy_r(h, y);
        }));
    SgShapeGeneratePolygon(na, 1, nullptr, ra.data(), nullptr, nullptr, a);
    // One operand made ready once (a search's filter), the other made from
    // coordinates for each test (a record): whether the interiors meet,
    // against GEOS's prepared intersects (a weaker question).
    SG_PREPARED pa = nullptr;
    SgPreparedCreate(a, &pa);
    const GEOSPreparedGeometry* pga = GEOSPrepare_r(h, ga);
    int32_t meet = 0;
    row("make + prep.", n, Run([&] {
            SgShapeGeneratePolygon(nb, 1, nullptr, rb.data(), nullptr, nullptr, out);
            SgPreparedInteriorsMeet(pa, out, &meet);
        }),
        Run([&] {
            GEOSGeometry* y = geosPolygon(h, rb);
            sink = sink + static_cast<size_t>(GEOSPreparedIntersects_r(h, pga, y));
            GEOSGeom_destroy_r(h, y);
        }));
    row("prepared", n, Run([&] { SgPreparedInteriorsMeet(pa, b, &meet); }),
        Run([&] { sink = sink + static_cast<size_t>(GEOSPreparedIntersects_r(h, pga, gb)); }));
    row("relate", n, Run([&] { SgShapeFindRelation(a, b, matrix, &rel); }), Run([&] {
            char* m = GEOSRelate_r(h, ga, gb);
            GEOSFree_r(h, m);
        }));
    row("intersect", n, Run([&] {
            int32_t count = 0;
            SG_SHAPE* shapes = nullptr;
            SgShapeIntersect(a, b, &count, &shapes);
            if (count)
                sink = sink + drainShape(shapes[0]);
            SgShapeFreeArray(count, shapes);
        }),
        Run([&] {
            GEOSGeometry* r = GEOSIntersection_r(h, ga, gb);
            sink = sink + drainGeos(h, r);
            GEOSGeom_destroy_r(h, r);
        }));
    row("union", n, Run([&] {
            SgShapeUnion(a, b, out);
            sink = sink + drainShape(out);
        }),
        Run([&] {
            GEOSGeometry* r = GEOSUnion_r(h, ga, gb);
            sink = sink + drainGeos(h, r);
            GEOSGeom_destroy_r(h, r);
        }));
    row("difference", n, Run([&] {
            SgShapeDifference(a, b, out);
            sink = sink + drainShape(out);
        }),
        Run([&] {
            GEOSGeometry* r = GEOSDifference_r(h, ga, gb);
            sink = sink + drainGeos(h, r);
            GEOSGeom_destroy_r(h, r);
        }));
    row("buffer 5", n, Run([&] {
            SgShapeGenerateBuffer(a, 5, 100 * n + 1000, out);
            sink = sink + drainShape(out);
        }),
        Run([&] {
            GEOSGeometry* r = GEOSBuffer_r(h, ga, 5, 16);
            sink = sink + drainGeos(h, r);
            GEOSGeom_destroy_r(h, r);
        }));
    SgPreparedFree(pa);
    GEOSPreparedGeom_destroy_r(h, pga);
    GEOSGeom_destroy_r(h, ga);
    GEOSGeom_destroy_r(h, gb);
    SgShapeFree(a);
    SgShapeFree(b);
    SgShapeFree(out);
    SgCoordRefFree(ref);
    GEOS_finish_r(h);
}

} // namespace

int main() {
    std::printf("shape library against GEOS %s (ratio: ours / GEOS, lower is better)\n",
                GEOSversion());
    for (int n : {100, 1000, 10000})
        compare(n);
    return 0;
}
