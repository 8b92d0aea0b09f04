#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include "sgrecord.h"
#include "sgshapeops.h"
#include "sgtesthelp.h"

using namespace sgtest;

namespace {

const double kBuildNaN = std::numeric_limits<double>::quiet_NaN();
const double kBuildInf = std::numeric_limits<double>::infinity();

// A shell shaped as a C: a 10 by 10 square with a bay from x 3 to 10 and
// y 3 to 7 (area 72); rings in the bay lie within its envelope, not in it.
const Pts kBayShell = {{0, 0}, {0, 10}, {10, 10}, {10, 7}, {3, 7},
                       {3, 3}, {10, 3}, {10, 0},  {0, 0}};

Pts square(double x0, double y0, double size, bool clockwise = true) {
    Pts p = {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}};
    if (!clockwise)
        std::reverse(p.begin(), p.end());
    return p;
}

// The engine's polygon of one closed ring.
GEOSGeometry* enginePolygon(GEOSContextHandle_t h, const Pts& ring) {
    GEOSCoordSequence* seq =
        GEOSCoordSeq_copyFromBuffer_r(h, &ring[0].x, static_cast<unsigned>(ring.size()), 0, 0);
    return GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
}

// Builds the rings into s, checking the answer; whether a polygon was built.
bool buildsAs(SG_SHAPE s, const std::vector<Pts>& rings, int rc) {
    const int got = makePolygon(s, rings);
    EXPECT_EQ(got, rc) << SgErrorCodeName(got);
    return got == SG_SUCCESS && rc == SG_SUCCESS;
}

// Checks a built polygon's parts, rings and area, and that a copy passes
// the library's check; the copy, for more checks of the caller's.
void expectPolygon(SG_SHAPE s, SG_SHAPE copy, int32_t parts, int32_t subparts, double area) {
    const ReadBack rb = readBack(s);
    EXPECT_EQ(static_cast<int32_t>(rb.parts.size()), parts);
    EXPECT_EQ(static_cast<int32_t>(rb.subparts.size()), subparts);
    EXPECT_DOUBLE_EQ(sgtest::area(s), area);
    ASSERT_EQ(SgShapeDuplicate(s, copy), SG_SUCCESS);
    EXPECT_EQ(SgsShapeVerify(copy), SG_SUCCESS);
}

} // namespace

// Rings given in any orientation are nested by containment, then stored
// with shells clockwise and holes counter-clockwise.
TEST(SgShapeGeneratePolygon, NestsRingsAndOrientsThem) {
    struct Case {
        const char* name;
        std::vector<Pts> rings;
        int32_t parts, subparts;
        double area;
    } cases[] = {
        {"clockwise square", {square(0, 0, 10)}, 1, 1, 100},
        {"counter-clockwise square", {square(0, 0, 10, false)}, 1, 1, 100},
        {"hole given clockwise", {square(0, 0, 10), square(2, 2, 2)}, 1, 2, 96},
        {"hole first, shell second", {square(2, 2, 2, false), square(0, 0, 10, false)}, 1, 2, 96},
        {"two holes", {square(0, 0, 10), square(1, 1, 2), square(5, 5, 3, false)}, 1, 3, 87},
        {"island in a hole", {square(0, 0, 10), square(1, 1, 8), square(3, 3, 2)}, 2, 3, 40},
        {"two separate shells", {square(0, 0, 1), square(5, 5, 2)}, 2, 2, 5},
        {"shells touching at a corner", {square(0, 0, 1), square(1, 1, 1)}, 2, 2, 2},
        {"hole touching the shell at a point",
         {square(0, 0, 4), {{0, 2}, {1, 3}, {2, 2}, {1, 1}, {0, 2}}},
         1,
         2,
         14},
        {"unclosed ring", {{{0, 0}, {0, 3}, {3, 3}, {3, 0}}}, 1, 1, 9},
        {"repeated points", {{{0, 0}, {0, 0}, {0, 3}, {3, 3}, {3, 3}, {3, 0}, {0, 0}}}, 1, 1, 9},
        {"collinear ring dropped", {square(0, 0, 2), {{5, 5}, {6, 6}, {7, 7}, {5, 5}}}, 1, 1, 4},
        {"island in a bay", {kBayShell, square(5, 4, 2)}, 2, 2, 76},
        {"island touching the bay at a point",
         {kBayShell, {{3, 5}, {4, 6}, {5, 5}, {4, 4}, {3, 5}}},
         2,
         2,
         74},
    };
    CoordRef r(-20, -20, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s(r);
        ASSERT_EQ(makePolygon(s, c.rings), SG_SUCCESS);
        ReadBack rb = readBack(s);
        ASSERT_EQ(rb.rc, SG_SUCCESS);
        EXPECT_EQ(static_cast<int32_t>(rb.parts.size()), c.parts);
        EXPECT_EQ(static_cast<int32_t>(rb.subparts.size()), c.subparts);
        EXPECT_DOUBLE_EQ(area(s), c.area);
        for (size_t p = 0; p < rb.parts.size(); ++p) {
            size_t first = rb.parts[p];
            size_t end = p + 1 < rb.parts.size() ? rb.parts[p + 1] : rb.subparts.size();
            for (size_t k = first; k < end; ++k) {
                Pts ring = rb.ring(k);
                ASSERT_GE(ring.size(), 4u);
                EXPECT_EQ(ring.front().x, ring.back().x);
                EXPECT_EQ(ring.front().y, ring.back().y);
                if (k == first)
                    EXPECT_LT(signedArea(ring), 0) << "shell " << k << " clockwise";
                else
                    EXPECT_GT(signedArea(ring), 0) << "hole " << k << " counter-clockwise";
            }
        }
    }
}

// A box's ring, and rings of five points like and unlike one, built by
// SgShapeGenerateBoxRing and by the general build into shapes that held
// the same shape before: the same answer, and the same record to the bit
// (points, parts, flags, the turn the engine form keeps, the bounds).
TEST(SgShapeGenerateBoxRing, BuildsWhatTheGeneralBuildMakesOfTheSamePoints) {
    struct Grid {
        double fx, fy, units;
        int32_t precision;
    };
    const Grid grids[] = {{-400, -400, 1e7, 64}, {0, 0, 1, 64}, {-1e6, -2e6, 1000, 32}};
    std::mt19937_64 rng(70);
    for (const Grid& g : grids) {
        SG_COORDREF ref = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&ref), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetPrecision(ref, g.precision), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetXY(ref, g.fx, g.fy, g.units), SG_SUCCESS);
        const double unit = 1 / g.units;
        std::uniform_real_distribution<double> at(g.fx + 1, g.fx + 1e5 * unit);
        std::uniform_real_distribution<double> side(0.1 * unit, 500 * unit);
        std::vector<Pts> rings;
        auto boxOf = [&](double x0, double y0, double x1, double y1) {
            // Every corner first, along y or x first.
            const SG_POINT c[4] = {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
            for (int first = 0; first < 4; ++first)
                for (int turn = 0; turn < 2; ++turn) {
                    Pts r;
                    for (int k = 0; k < 5; ++k)
                        r.push_back(c[(first + (turn ? 4 - k : k)) % 4]);
                    rings.push_back(r);
                }
        };
        for (int i = 0; i < 120; ++i) {
            const double x = at(rng), y = at(rng);
            const double w = side(rng), h = side(rng);
            boxOf(x, y, x + w, y + h);
            // A side of less than a unit: the box collapses on the grid.
            boxOf(x, y, x + w, y + 0.2 * unit);
            boxOf(x, y, x + 0.2 * unit, y + h);
            // Corners a hair off their box: still one on the grid, or not.
            Pts r = rings[rings.size() - 17];
            r[2].x += (i % 2 ? 0.2 : 3) * unit;
            rings.push_back(r);
            r = rings[rings.size() - 20];
            r[4] = r[1]; // not closed
            rings.push_back(r);
        }
        const double nan = kBuildNaN, inf = kBuildInf, far = g.fx + 1e30;
        const double x0 = g.fx + 10 * unit, y0 = g.fy + 10 * unit, x1 = x0 + 5 * unit;
        const double y1 = y0 + 7 * unit;
        rings.push_back({{x0, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y0}}); // crossed
        rings.push_back({{x0, y0}, {x0, y1}, {x0, y0}, {x0, y1}, {x0, y0}}); // back and forth
        rings.push_back({{x0, y0}, {x0, y1}, {x0, y1}, {x1, y1}, {x0, y0}}); // repeated
        rings.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y1}, {x0, y0}});
        rings.push_back({{x0, y0}, {x0, y0}, {x0, y0}, {x0, y0}, {x0, y0}});
        rings.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}, {x0, y1}});
        rings.push_back({{x0, y0}, {x0, y1}, {x1, y1}, {x1, nan}, {x0, y0}});
        rings.push_back({{x0, y0}, {x0, inf}, {x1, inf}, {x1, y0}, {x0, y0}});
        rings.push_back({{x0, y0}, {x0, y1}, {far, y1}, {far, y0}, {x0, y0}});
        rings.push_back({{x0 - 1e6, y0}, {x0 - 1e6, y1}, {x1, y1}, {x1, y0}, {x0 - 1e6, y0}});
        // What the shapes held before: a line with Z, a polygon of a hole.
        const SG_POINT line[3] = {{x0, y0}, {x1, y1}, {x1, y0}};
        const double zs[3] = {1, 2, 3};
        const std::vector<Pts> holed = {
            {{x0, y0}, {x0, y1 + 9 * unit}, {x1 + 9 * unit, y1}, {x1 + 9 * unit, y0}, {x0, y0}},
            {{x0 + unit, y0 + unit},
             {x1, y0 + unit},
             {x1, y1},
             {x0 + unit, y1},
             {x0 + unit, y0 + unit}}};
        for (size_t i = 0; i < rings.size(); ++i) {
            SCOPED_TRACE(i);
            Shape general(ref), box(ref);
            for (SG_SHAPE s : {general.shape, box.shape}) {
                if (i % 3 == 1) {
                    ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, line, zs, nullptr, s), 0);
                } else if (i % 3 == 2) {
                    ASSERT_EQ(makePolygon(s, holed), SG_SUCCESS);
                }
            }
            const Pts& r = rings[i];
            const int want =
                SgShapeGeneratePolygon(5, 1, nullptr, r.data(), nullptr, nullptr, general);
            ASSERT_EQ(SgShapeGenerateBoxRing(r.data(), box), want) << SgErrorCodeName(want);
            const SgShapeRec &a = *general.shape, &b = *box.shape;
            EXPECT_EQ(a.entity, b.entity);
            EXPECT_EQ(a.flags, b.flags);
            EXPECT_EQ(a.parts, b.parts);
            EXPECT_EQ(a.subparts, b.subparts);
            ASSERT_EQ(a.pts.size(), b.pts.size());
            for (size_t k = 0; k < a.pts.size(); ++k)
                EXPECT_TRUE(a.pts[k] == b.pts[k]) << k;
            EXPECT_EQ(a.z, b.z);
            EXPECT_EQ(a.m, b.m);
            EXPECT_EQ(a.engine.reversed, b.engine.reversed);
            ASSERT_EQ(a.engine.hasBounds, b.engine.hasBounds);
            if (a.engine.hasBounds) {
                EXPECT_EQ(a.engine.minx, b.engine.minx);
                EXPECT_EQ(a.engine.miny, b.engine.miny);
                EXPECT_EQ(a.engine.maxx, b.engine.maxx);
                EXPECT_EQ(a.engine.maxy, b.engine.maxy);
            }
            EXPECT_EQ(SgCoordRefIsIdentical(const_cast<SgCoordRefRec*>(&a.cref),
                                            const_cast<SgCoordRefRec*>(&b.cref)),
                      1);
        }
        // A read-only shape and missing points are refused alike.
        Shape general(ref), box(ref);
        ASSERT_EQ(SgShapeSetReadOnly(general, 1), SG_SUCCESS);
        ASSERT_EQ(SgShapeSetReadOnly(box, 1), SG_SUCCESS);
        EXPECT_EQ(
            SgShapeGenerateBoxRing(rings[0].data(), box),
            SgShapeGeneratePolygon(5, 1, nullptr, rings[0].data(), nullptr, nullptr, general));
        EXPECT_EQ(SgShapeGenerateBoxRing(nullptr, box),
                  SgShapeGeneratePolygon(5, 1, nullptr, nullptr, nullptr, nullptr, general));
        EXPECT_EQ(
            SgShapeGenerateBoxRing(rings[0].data(), nullptr),
            SgShapeGeneratePolygon(5, 1, nullptr, rings[0].data(), nullptr, nullptr, nullptr));
        SgCoordRefFree(ref);
    }
}

TEST(SgShapeGeneratePolygon, RefusesRingsThatCannotFormAPolygon) {
    struct Case {
        const char* name;
        std::vector<Pts> rings;
        int code;
    } cases[] = {
        {"overlapping shells", {square(0, 0, 4), square(2, 2, 4)}, SG_POLY_SHELLS_OVERLAP},
        {"hole crossing its shell", {square(0, 0, 4), square(3, 1, 2)}, SG_POLY_SHELLS_OVERLAP},
        {"island crossing the bay's shore", {kBayShell, square(2, 4, 2)}, SG_POLY_SHELLS_OVERLAP},
        {"bow tie", {{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}}, SG_SELF_INTERSECTING},
        {"shells sharing an edge", {square(0, 0, 1), square(1, 0, 1)}, SG_SHAPE_INTEGRITY_ERROR},
        {"hole equal to its shell",
         {square(0, 0, 1), square(0, 0, 1, false)},
         SG_SHAPE_INTEGRITY_ERROR},
        {"only a line", {{{0, 0}, {1, 1}, {2, 2}, {0, 0}}}, SG_ZERO_AREA_POLYGON},
        {"two points", {{{0, 0}, {1, 1}}}, SG_ZERO_AREA_POLYGON},
    };
    CoordRef r(-20, -20, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s(r);
        ASSERT_EQ(fromWkt("POINT (7 7)", s), SG_SUCCESS);
        EXPECT_EQ(makePolygon(s, c.rings), c.code) << SgErrorCodeName(makePolygon(s, c.rings));
        EXPECT_TRUE(SgShapeIsPoint(s)) << "a refused build leaves the shape as it was";
    }
}

// A ring of one polygon is refused as crossing itself exactly when the
// geometry engine's validity check refuses it: random rings on a coarse grid
// (shared vertices, touching and overlapping edges, spikes and figure
// eights are frequent), and rings with one vertex moved onto another edge.
TEST(SgShapeGeneratePolygon, RefusesCrossingRingsAsTheEngineDoes) {
    GEOSContextHandle_t h = GEOS_init_r();
    CoordRef r(0, 0, 10, 10);
    Shape s(r);
    uint32_t seed = 2024;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 16) % uint32_t(range));
    };
    int simple = 0, crossing = 0;
    for (int i = 0; i < 20000; ++i) {
        const int corners = 3 + next(i % 3 == 0 ? 10 : 5);
        const int side = i % 2 ? 5 : 9;
        Pts ring;
        for (int k = 0; k < corners; ++k)
            ring.push_back({double(next(side)), double(next(side))});
        // The engine's view of the same ring: repeats dropped, closed.
        Pts distinct;
        for (const SG_POINT& p : ring)
            if (distinct.empty() || p.x != distinct.back().x || p.y != distinct.back().y)
                distinct.push_back(p);
        while (distinct.size() > 1 && distinct.front().x == distinct.back().x &&
               distinct.front().y == distinct.back().y)
            distinct.pop_back();
        if (distinct.size() < 3)
            continue;
        double area2 = 0;
        for (size_t k = 0; k < distinct.size(); ++k) {
            const SG_POINT &a = distinct[k], &b = distinct[(k + 1) % distinct.size()];
            area2 += a.x * b.y - b.x * a.y;
        }
        if (area2 == 0)
            continue; // slivers and cancelling lobes have their own rules
        distinct.push_back(distinct.front());
        GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(
            h, &distinct[0].x, static_cast<unsigned>(distinct.size()), 0, 0);
        GEOSGeometry* shell = GEOSGeom_createLinearRing_r(h, seq);
        GEOSGeometry* poly = GEOSGeom_createPolygon_r(h, shell, nullptr, 0);
        ASSERT_NE(poly, nullptr);
        const char valid = GEOSisValid_r(h, poly);
        GEOSGeom_destroy_r(h, poly);
        ASSERT_NE(valid, 2);
        const int rc = SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr,
                                              ring.data(), nullptr, nullptr, s);
        EXPECT_EQ(rc, valid ? SG_SUCCESS : SG_SELF_INTERSECTING) << "case " << i;
        if (i % 4 == 0) {
            // The same ring with heights takes the same answer.
            std::vector<double> z(ring.size(), 7.0);
            const int rcz = SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr,
                                                   ring.data(), z.data(), nullptr, s);
            EXPECT_EQ(rcz, rc) << "case " << i << " with heights";
        }
        (valid ? simple : crossing)++;
    }
    EXPECT_GT(simple, 1000);
    EXPECT_GT(crossing, 1000);
    GEOS_finish_r(h);
}

// Long rings: polar rings with random radii (simple), then the same with one
// vertex moved onto another vertex or an edge's midpoint far along the ring,
// or to a random place, so that the crossing lies deep inside long runs of
// the ring that head one way.
TEST(SgShapeGeneratePolygon, RefusesCrossingLongRingsAsTheEngineDoes) {
    GEOSContextHandle_t h = GEOS_init_r();
    CoordRef r(-1100, -1100, 1100, 1100);
    Shape s(r);
    uint32_t seed = 99;
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) % uint32_t(range));
    };
    int simple = 0, crossing = 0;
    for (int i = 0; i < 300; ++i) {
        const int n = 50 + next(2000);
        Pts ring;
        for (int k = 0; k < n; ++k) {
            const double a = -2 * M_PI * k / n, rr = 200 + next(800);
            ring.push_back({std::round(rr * std::cos(a)), std::round(rr * std::sin(a))});
        }
        if (i % 3 != 0) {
            const int k = next(n), m = next(n);
            const SG_POINT &p = ring[size_t(m)], &q = ring[size_t(m + 1) % size_t(n)];
            if (i % 3 == 1)
                ring[size_t(k)] = next(2) ? p : SG_POINT{(p.x + q.x) / 2, (p.y + q.y) / 2};
            else
                ring[size_t(k)] = {double(next(2000) - 1000), double(next(2000) - 1000)};
        }
        ring.push_back(ring.front());
        Pts distinct;
        for (const SG_POINT& p : ring)
            if (distinct.empty() || p.x != distinct.back().x || p.y != distinct.back().y)
                distinct.push_back(p);
        GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(
            h, &distinct[0].x, static_cast<unsigned>(distinct.size()), 0, 0);
        GEOSGeometry* poly =
            GEOSGeom_createPolygon_r(h, GEOSGeom_createLinearRing_r(h, seq), nullptr, 0);
        ASSERT_NE(poly, nullptr);
        const char valid = GEOSisValid_r(h, poly);
        GEOSGeom_destroy_r(h, poly);
        ASSERT_NE(valid, 2);
        const int rc = SgShapeGeneratePolygon(static_cast<int32_t>(ring.size()), 1, nullptr,
                                              ring.data(), nullptr, nullptr, s);
        EXPECT_EQ(rc, valid ? SG_SUCCESS : SG_SELF_INTERSECTING) << "case " << i;
        (valid ? simple : crossing)++;
    }
    EXPECT_GT(simple, 60);
    EXPECT_GT(crossing, 100);
    GEOS_finish_r(h);
}

// Many rings on a coarse grid (boxes and triangles apart, nested, touching
// at corners, sharing edges and crossing) take the answer of the engine's
// own nesting: each ring inside the smallest larger ring that covers it,
// refused as overlapping when a larger ring neither covers it nor keeps
// its interior apart, then refused unless the engine finds the whole valid;
// what is built has the engine's area and passes the library's check
// unchanged.
TEST(SgShapeGeneratePolygon, NestsManyRingsAsTheEngineDoes) {
    GEOSContextHandle_t h = GEOS_init_r();
    auto geos = [&](const Pts& ring) { return enginePolygon(h, ring); };
    auto ringOf = [&](const GEOSGeometry* poly) {
        return GEOSGeom_clone_r(h, GEOSGetExteriorRing_r(h, poly));
    };
    std::mt19937 rng(2026);
    CoordRef r(-10, -10, 100, 100);
    int built = 0, overlapping = 0, invalid = 0;
    int manyBuilt = 0;
    for (int iter = 0; iter < 600; ++iter) {
        const bool many = iter % 3 == 0;
        const int count = many ? 70 + int(rng() % 30) : 2 + int(rng() % 6);
        const int grid = 12;
        std::vector<Pts> rings;
        // Many rings: the first a shell round them all, the others each in
        // a cell of its own (4 by 4, touching the next cell's ring when both
        // reach the side between them), a few in a cell already taken.
        std::vector<int> cells(100);
        for (int k = 0; k < 100; ++k)
            cells[size_t(k)] = k;
        std::shuffle(cells.begin(), cells.end(), rng);
        for (int k = 0; k < count; ++k) {
            double x = rng() % grid, y = rng() % grid, w = 1 + rng() % 6, hh = 1 + rng() % 6;
            if (many) {
                const int cell = cells[rng() % 150 == 0 ? rng() % 100 : size_t(k)];
                const int offset = int(rng() % 2), reach = rng() % 6 == 0 ? 4 : 3;
                x = 2 + 4 * (cell % 10) + offset;
                y = 2 + 4 * (cell / 10) + offset;
                w = 1 + rng() % unsigned(reach - offset);
                hh = 1 + rng() % unsigned(reach - offset);
            }
            if (k == 0 && many)
                rings.push_back({{0, 0}, {0, 45}, {45, 45}, {45, 0}, {0, 0}});
            else if (rng() % 4 == 0)
                rings.push_back({{x, y}, {x + w, y}, {x, y + hh}, {x, y}});
            else
                rings.push_back({{x, y}, {x + w, y}, {x + w, y + hh}, {x, y + hh}, {x, y}});
        }
        // The engine's nesting, larger rings first (ties in the given order).
        std::vector<GEOSGeometry*> polys;
        std::vector<double> areas;
        for (const Pts& ring : rings) {
            polys.push_back(geos(ring));
            double a = 0;
            GEOSArea_r(h, polys.back(), &a);
            areas.push_back(a);
        }
        std::vector<size_t> order(rings.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return areas[a] > areas[b]; });
        std::vector<int> parent(rings.size(), -1), depth(rings.size(), 0);
        int expected = SG_SUCCESS;
        for (size_t pi = 0; pi < order.size() && expected == SG_SUCCESS; ++pi) {
            const size_t i = order[pi];
            for (size_t pj = 0; pj < pi; ++pj) {
                const size_t j = order[pj];
                if (GEOSCovers_r(h, polys[j], polys[i]) == 1)
                    parent[i] = int(j);
                else if (GEOSRelatePattern_r(h, polys[j], polys[i], "T********") == 1)
                    expected = SG_POLY_SHELLS_OVERLAP;
            }
            depth[i] = parent[i] < 0 ? 0 : depth[size_t(parent[i])] + 1;
        }
        double expectedArea = 0;
        if (expected == SG_SUCCESS) {
            std::vector<GEOSGeometry*> parts;
            for (size_t i = 0; i < rings.size(); ++i) {
                if (depth[i] % 2)
                    continue;
                std::vector<GEOSGeometry*> holes;
                for (size_t k = 0; k < rings.size(); ++k)
                    if (depth[k] % 2 && parent[k] == int(i))
                        holes.push_back(ringOf(polys[k]));
                parts.push_back(GEOSGeom_createPolygon_r(h, ringOf(polys[i]), holes.data(),
                                                         static_cast<unsigned>(holes.size())));
            }
            GEOSGeometry* whole = GEOSGeom_createCollection_r(h, GEOS_MULTIPOLYGON, parts.data(),
                                                              static_cast<unsigned>(parts.size()));
            if (GEOSisValid_r(h, whole) == 1)
                GEOSArea_r(h, whole, &expectedArea);
            else
                expected = SG_SHAPE_INTEGRITY_ERROR;
            GEOSGeom_destroy_r(h, whole);
        }
        for (GEOSGeometry* g : polys)
            GEOSGeom_destroy_r(h, g);
        Shape s(r);
        const int rc = makePolygon(s, rings);
        ASSERT_EQ(rc, expected) << "case " << iter << ": " << SgErrorCodeName(rc);
        if (rc == SG_SUCCESS) {
            EXPECT_DOUBLE_EQ(area(s), expectedArea) << "case " << iter;
            // What the build gives passes the library's check as it stands
            // (a built filter is taken as checked).
            Shape checked(r);
            ASSERT_EQ(SgShapeDuplicate(s, checked), SG_SUCCESS);
            EXPECT_EQ(SgsShapeVerify(checked), SG_SUCCESS) << "case " << iter;
            const ReadBack a = readBack(s), b = readBack(checked);
            EXPECT_EQ(a.type, b.type) << "case " << iter;
            EXPECT_EQ(a.parts, b.parts) << "case " << iter;
            EXPECT_EQ(a.subparts, b.subparts) << "case " << iter;
            EXPECT_EQ(toWkt(s), toWkt(checked)) << "case " << iter;
        }
        (rc == SG_SUCCESS ? built : rc == SG_POLY_SHELLS_OVERLAP ? overlapping : invalid)++;
        manyBuilt += many && rc == SG_SUCCESS;
    }
    EXPECT_GT(built, 60);
    EXPECT_GT(overlapping, 150);
    EXPECT_GT(invalid, 100);
    EXPECT_GT(manyBuilt, 10);
    GEOS_finish_r(h);
}

// A wavy coast of many stretches round many lakes, each with an island,
// and squares in the coast's bays (within its envelope, outside it) each
// with a lake: every ring is placed by a point test against the coast,
// and the rings are few enough to be paired by their envelopes or so many
// that they go into an envelope tree. Either way the nesting is the one
// the rings' places give.
TEST(SgShapeGeneratePolygon, NestsLakesAndIslandsOfAWavyCoast) {
    GEOSContextHandle_t h = GEOS_init_r();
    auto geos = [&](const Pts& ring) { return enginePolygon(h, ring); };
    Pts coast;
    for (int i = 0; i < 800; ++i) {
        const double a = -2 * M_PI * i / 800, rr = 400 * (1 + 0.1 * std::sin(40 * a));
        coast.push_back({std::round(500 + rr * std::cos(a)), std::round(500 + rr * std::sin(a))});
    }
    coast.push_back(coast.front());
    GEOSGeometry* land = geos(coast);
    CoordRef r(-10, -10, 1100, 1100);
    for (const double step : {100.0, 40.0}) {
        std::vector<Pts> rings = {coast};
        int inside = 0, outside = 0;
        for (double x = 60; x + 12 < 940; x += step)
            for (double y = 60; y + 12 < 940; y += step) {
                const Pts lake = square(x, y, 12), island = square(x + 4, y + 4, 4);
                GEOSGeometry* g = geos(lake);
                const bool in = GEOSCovers_r(h, land, g) == 1,
                           apart = GEOSIntersects_r(h, land, g) == 0;
                GEOSGeom_destroy_r(h, g);
                if (!in && !apart)
                    continue; // across the coast
                rings.push_back(lake);
                rings.push_back(island);
                (in ? inside : outside)++;
            }
        SCOPED_TRACE(std::to_string(rings.size()) + " rings");
        ASSERT_GT(inside, 10);
        ASSERT_GT(outside, 4);
        Shape s(r);
        ASSERT_EQ(makePolygon(s, rings), SG_SUCCESS);
        const ReadBack rb = readBack(s);
        // The coast and its islands, and each square of a bay, are shells.
        EXPECT_EQ(static_cast<int>(rb.parts.size()), 1 + inside + outside);
        EXPECT_EQ(rb.subparts.size(), rings.size());
        EXPECT_DOUBLE_EQ(area(s), -signedArea(coast) - inside * (144 - 16) + outside * (144 - 16));
        Shape checked(r);
        ASSERT_EQ(SgShapeDuplicate(s, checked), SG_SUCCESS);
        EXPECT_EQ(SgsShapeVerify(checked), SG_SUCCESS);
        EXPECT_EQ(toWkt(s), toWkt(checked));
    }
    GEOSGeom_destroy_r(h, land);
    GEOS_finish_r(h);
}

// Rings that only touch, at points, make a valid polygon unless the
// touches of one polygon's rings close a loop (its interior cut apart);
// polygons of their own may touch anywhere, and rings that pass through
// each other's vertices overlap.
TEST(SgShapeGeneratePolygon, TouchingRingsCutAnInteriorOnlyByALoop) {
    const Pts leftHole = {{0, 5}, {5, 2}, {5, 8}, {0, 5}};
    struct Case {
        const char* name;
        std::vector<Pts> rings;
        int rc;
        int32_t parts, subparts;
        double area;
    } cases[] = {
        {"a hole touching the shell at two points",
         {square(0, 0, 10), {{0, 5}, {5, 9}, {10, 5}, {5, 1}, {0, 5}}},
         SG_SHAPE_INTEGRITY_ERROR,
         0,
         0,
         0},
        {"two holes and the shell touching in a loop",
         {square(0, 0, 10), leftHole, {{5, 5}, {10, 5}, {8, 8}, {5, 5}}},
         SG_SHAPE_INTEGRITY_ERROR,
         0,
         0,
         0},
        {"two holes touching, one of them the shell",
         {square(0, 0, 10), leftHole, {{5, 5}, {9, 5}, {8, 8}, {5, 5}}},
         SG_SUCCESS,
         1,
         3,
         79},
        {"shells touching at two points",
         {square(0, 0, 4), {{4, 0}, {8, 0}, {8, 4}, {4, 4}, {6, 2}, {4, 0}}},
         SG_SUCCESS,
         2,
         2,
         28},
        {"a ring through two corners of another",
         {square(0, 0, 4), {{0, 0}, {4, 4}, {8, -4}, {0, 0}}},
         SG_POLY_SHELLS_OVERLAP,
         0,
         0,
         0},
    };
    CoordRef r(-20, -20, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s(r), checked(r);
        if (buildsAs(s, c.rings, c.rc))
            expectPolygon(s, checked, c.parts, c.subparts, c.area);
    }
}

namespace {

// A coast of some four hundred stretches: the square 0 to 1000 clockwise
// from (0, 0), its south side a saw of 100 teeth back to x 0 (points 5
// apart, at y 0 and tips at y 20 where x is an odd multiple of 5).
Pts sawCoast() {
    Pts p = {{0, 0}, {0, 1000}, {1000, 1000}};
    for (int k = 0; k <= 200; ++k)
        p.push_back({1000.0 - 5 * k, k % 2 ? 20.0 : 0.0});
    return p;
}

Pts reversed(Pts p) {
    std::reverse(p.begin(), p.end());
    return p;
}

} // namespace

// Polygons whose rings have many stretches (found meeting by the grid of
// cells, or by the sweep when one stretch spans the shape): each touch,
// spike, repeat, collinear run and order of the points takes the answer a
// small polygon of the same make takes, and what is built holds the points
// it should.
TEST(SgShapeGeneratePolygon, NestsTheRingsOfALongCoastWhateverTheirTouches) {
    const Pts coast = sawCoast();
    const double land = -signedArea(coast);
    ASSERT_DOUBLE_EQ(land, 1000.0 * 1000 - 100 * 100);
    const Pts tipHole = {{505, 20}, {525, 60}, {485, 60}, {505, 20}};
    Pts spiked = coast;
    spiked.insert(spiked.begin() + 2, {{500, 1000}, {500, 1100}, {500, 1000}});
    Pts doubled, collinear = {{0, 0}};
    for (const SG_POINT& q : coast) {
        doubled.push_back(q);
        doubled.push_back(q);
    }
    for (int k = 1; k <= 100; ++k)
        collinear.push_back({0, 10.0 * k}); // the west side point by point
    collinear.insert(collinear.end(), coast.begin() + 2, coast.end());
    Pts crossed = coast;
    std::swap(crossed[100], crossed[102]); // two tips swapped: their teeth cross
    // The coast from the middle of its saw, counter-clockwise.
    Pts turned(coast.begin() + 100, coast.end() - 1);
    turned.insert(turned.end(), coast.begin(), coast.begin() + 101);
    turned = reversed(turned);
    // A west side climbing in steps of 5 from (0, 100) to (900, 1000), and
    // a south side of a thousand teeth 1 apart and 1 high: one stretch
    // nearly as wide and high as the whole shape, many cells across.
    Pts stairs = {{0, 0}, {0, 100}};
    for (int k = 1; k <= 180; ++k) {
        stairs.push_back({5.0 * (k - 1), 100 + 5.0 * k});
        stairs.push_back({5.0 * k, 100 + 5.0 * k});
    }
    stairs.push_back({1000, 1000});
    for (int k = 0; k <= 1000; ++k)
        stairs.push_back({1000.0 - k, k % 2 ? 1.0 : 0.0});
    struct Probe {
        double x, y;
        bool inside;
    };
    struct Case {
        const char* name;
        std::vector<Pts> rings;
        int rc;
        int32_t parts, subparts, points;
        double area;
        std::vector<Probe> probes;
    } cases[] = {
        {"holes and an island apart",
         {coast, square(100, 100, 100), square(120, 120, 20), square(500, 500, 50, false)},
         SG_SUCCESS,
         2,
         4,
         219,
         land - 10000 + 400 - 2500,
         {{50, 500, true},
          {150, 150, false},
          {130, 130, true},
          {525, 525, false},
          {505, 5, false},
          {510, 15, true}}},
        {"the same given from the saw's middle, turned, holes first",
         {square(120, 120, 20), square(500, 500, 50), square(100, 100, 100, false), turned},
         SG_SUCCESS,
         2,
         4,
         219,
         land - 10000 + 400 - 2500,
         {{50, 500, true}, {150, 150, false}, {130, 130, true}, {505, 5, false}}},
        {"a hole touching the saw at a tip",
         {coast, tipHole},
         SG_SUCCESS,
         1,
         2,
         208,
         land - 800,
         {{505, 40, false}, {505, 19, false}, {510, 21, true}, {540, 40, true}}},
        {"a hole touching the saw at two tips",
         {coast, {{505, 20}, {510, 40}, {515, 20}, {510, 30}, {505, 20}}},
         SG_SHAPE_INTEGRITY_ERROR,
         0,
         0,
         0,
         0,
         {}},
        {"two holes touching at a corner",
         {coast, square(300, 300, 50), square(350, 350, 50)},
         SG_SUCCESS,
         1,
         3,
         214,
         land - 5000,
         {{325, 325, false}, {375, 375, false}, {325, 375, true}}},
        {"two holes touching each other and the saw in a loop",
         {coast,
          {{505, 20}, {520, 60}, {495, 60}, {505, 20}},
          {{485, 20}, {495, 60}, {470, 60}, {485, 20}}},
         SG_SHAPE_INTEGRITY_ERROR,
         0,
         0,
         0,
         0,
         {}},
        {"a hole across the saw",
         {coast, square(600, 10, 20)},
         SG_POLY_SHELLS_OVERLAP,
         0,
         0,
         0,
         0,
         {}},
        {"a spike on the north side", {spiked}, SG_SELF_INTERSECTING, 0, 0, 0, 0, {}},
        {"two of the saw's tips swapped", {crossed}, SG_SELF_INTERSECTING, 0, 0, 0, 0, {}},
        {"every point repeated", {doubled}, SG_SUCCESS, 1, 1, 204, land, {{505, 5, false}}},
        {"the west side point by point",
         {collinear},
         SG_SUCCESS,
         1,
         1,
         303,
         land,
         {{1, 500, true}, {-1, 500, false}}},
        {"a west side in steps, with a hole",
         {stairs, square(700, 100, 50)},
         SG_SUCCESS,
         1,
         2,
         1369,
         -signedArea(stairs) - 2500,
         {{900, 500, true},
          {100, 500, false},
          {725, 125, false},
          {503, 598, true},
          {497, 602, false}}},
    };
    CoordRef r(-200, -200, 1200, 1200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape s(r), checked(r);
        if (!buildsAs(s, c.rings, c.rc))
            continue;
        expectPolygon(s, checked, c.parts, c.subparts, c.area);
        EXPECT_EQ(numPoints(s), c.points);
        for (const Probe& p : c.probes)
            EXPECT_EQ(containsPoint(s, p.x, p.y), p.inside) << p.x << " " << p.y;
        // The envelope the build found on the way is the copy's, read from
        // its points.
        int64_t built[4] = {0}, read[4] = {1};
        ASSERT_EQ(SgsNvelop(s, built), SG_SUCCESS);
        ASSERT_EQ(SgsNvelop(checked, read), SG_SUCCESS);
        EXPECT_TRUE(std::equal(built, built + 4, read));
        EXPECT_EQ(toWkt(s), toWkt(checked));
    }
}

TEST(SgShapeGenerateLine, KeepsPartsAndDropsRepeats) {
    CoordRef r(0, 0, 10, 10);
    Shape s(r);
    ASSERT_EQ(makeLine(s, {{{0, 0}, {1, 1}, {1, 1}, {2, 0}}, {{5, 5}, {6, 5}}}), SG_SUCCESS);
    ReadBack rb = readBack(s);
    EXPECT_EQ(rb.type, SG_SHAPE_MULTI_LINE);
    EXPECT_EQ(rb.parts, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(rb.subparts, (std::vector<int32_t>{0, 3}));
    double len = 0;
    SgShapeGetLength(s, 0, &len);
    EXPECT_NEAR(len, 2 * std::sqrt(2.0) + 1, 1e-9);
    EXPECT_EQ(makeLine(s, {{{0, 0}, {1, 1}}, {{3, 3}, {3, 3}}}), SG_TOO_FEW_POINTS);
}

// Every coordinate lands on the grid value rounded half away from zero, for
// any number of points (the snapping runs several lanes at once, with a
// tail): ties either way of zero, values beside ties, and values too large
// for the fast lanes, on a plain grid and on one with an origin and units.
TEST(SgShapeGenerate, SnapsEveryCoordinateAsRoundingHalfAwayFromZero) {
    struct Grid {
        double ox, oy, units;
    };
    const Grid grids[] = {{0, 0, 1}, {-7.25, 3.5, 1000}};
    std::vector<double> values = {0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  2.5,
                                  -2.5,
                                  0.49999999999999994,
                                  -0.0,
                                  1e-300,
                                  3.0,
                                  -3.0,
                                  1e15 + 0.5,
                                  -(1e15 + 0.5),
                                  std::ldexp(1.0, 51) + 0.5,
                                  std::ldexp(1.0, 52) + 1,
                                  -std::ldexp(1.0, 52) - 3};
    uint32_t seed = 77;
    for (int i = 0; i < 200; ++i) {
        seed = seed * 1103515245u + 12345u;
        const double whole = double(int32_t(seed >> 4) % 100000);
        values.push_back(whole + ((seed & 1) ? 0.5 : 0.25 * (seed & 3)));
    }
    for (const Grid& g : grids) {
        CoordRef r;
        ASSERT_EQ(SgCoordRefSetXY(r, g.ox, g.oy, g.units), SG_SUCCESS);
        // Values on the grid's scale: v / units from the grid's origin.
        for (size_t count : {size_t(1), size_t(2), size_t(3), size_t(5), values.size() / 2}) {
            for (size_t first = 0; first + count <= values.size(); first += count) {
                Pts pts;
                for (size_t k = 0; k < count; ++k) {
                    const double v = values[first + k], w = values[(first + k + 7) % values.size()];
                    pts.push_back({g.ox + v / g.units, g.oy + w / g.units});
                }
                Shape s(r);
                ASSERT_EQ(makePoints(s, pts), SG_SUCCESS);
                ReadBack rb = readBack(s);
                ASSERT_EQ(rb.pts.size(), pts.size());
                for (size_t k = 0; k < count; ++k) {
                    const double sx = std::llround((pts[k].x - g.ox) * g.units);
                    const double sy = std::llround((pts[k].y - g.oy) * g.units);
                    EXPECT_EQ(std::llround((rb.pts[k].x - g.ox) * g.units), sx)
                        << "x " << pts[k].x << " count " << count;
                    EXPECT_EQ(std::llround((rb.pts[k].y - g.oy) * g.units), sy)
                        << "y " << pts[k].y << " count " << count;
                }
            }
        }
    }
}

TEST(SgShapeGenerate, SnapsCoordinatesToTheGrid) {
    CoordRef r;
    ASSERT_EQ(SgCoordRefSetXY(r, 0, 0, 10), SG_SUCCESS); // resolution 0.1
    Shape s(r);
    Pts pts = {{1.04, 2.06}, {-3.333, 0.05}};
    ASSERT_EQ(makePoints(s, pts), SG_SUCCESS);
    ReadBack rb = readBack(s);
    EXPECT_DOUBLE_EQ(rb.pts[0].x, 1.0);
    EXPECT_DOUBLE_EQ(rb.pts[0].y, 2.1);
    EXPECT_DOUBLE_EQ(rb.pts[1].x, -3.3);
    EXPECT_NEAR(rb.pts[1].y, 0.1, 1e-12);
    // Points that collapse onto one grid cell leave a ring without area.
    EXPECT_EQ(makePolygon(s, {{{0, 0}, {0, 0.01}, {0.01, 0.01}, {0, 0}}}), SG_ZERO_AREA_POLYGON);
}

// Malformed arrays give codes and never touch memory outside what the
// counts promise.
TEST(SgShapeGenerate, MalformedInput) {
    CoordRef r(0, 0, 10, 10);
    Shape s(r);
    Pts sq = square(0, 0, 1);
    const SG_POINT* p = sq.data();
    const int32_t zero[] = {0};
    const int32_t two[] = {0, 2};
    const int32_t decreasing[] = {0, 3, 2};
    const int32_t repeated[] = {0, 2, 2};
    const int32_t late[] = {1, 3};
    const int32_t beyond[] = {0, 5};
    const int32_t negative[] = {0, -1};
    Pts nan = {{0, 0}, {kBuildNaN, 1}, {1, 1}, {0, 0}};
    Pts inf = {{0, 0}, {0, kBuildInf}, {1, 1}, {0, 0}};
    Pts far = {{0, 0}, {0, 1e300}, {1, 1}, {0, 0}};
    Pts outside = {{0, 0}, {0, 1e9}, {1, 1}, {0, 0}}; // beyond the fitted grid
    struct Case {
        const char* name;
        int32_t n, parts;
        const int32_t* offs;
        const SG_POINT* pts;
        int code;
    } cases[] = {
        {"negative point count", -1, 1, zero, p, SG_INVALID_PARAM_VALUE},
        {"negative part count", 5, -1, zero, p, SG_INVALID_NUM_PARTS},
        {"no parts for points", 5, 0, zero, p, SG_INVALID_NUM_PARTS},
        {"more parts than points", 2, 3, decreasing, p, SG_INVALID_NUM_PARTS},
        {"parts without points", 0, 1, zero, p, SG_INVALID_NUM_PARTS},
        {"null points", 5, 1, zero, nullptr, SG_INVALID_POINTER},
        {"null offsets for two parts", 5, 2, nullptr, p, SG_INVALID_POINTER},
        {"decreasing offsets", 5, 3, decreasing, p, SG_INVALID_PART_OFFSET},
        {"repeated offsets", 5, 3, repeated, p, SG_INVALID_PART_OFFSET},
        {"first offset not 0", 5, 2, late, p, SG_INVALID_PART_OFFSET},
        {"offset past the points", 5, 2, beyond, p, SG_INVALID_PART_OFFSET},
        {"negative offset", 5, 2, negative, p, SG_INVALID_PART_OFFSET},
        {"NaN coordinate", 4, 1, zero, nan.data(), SG_INVALID_PARAM_VALUE},
        {"infinite coordinate", 4, 1, zero, inf.data(), SG_INVALID_PARAM_VALUE},
        {"huge coordinate", 4, 1, zero, far.data(), SG_COORD_OUT_OF_BOUNDS},
        {"coordinate off the grid", 4, 1, zero, outside.data(), SG_COORD_OUT_OF_BOUNDS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SgShapeGeneratePolygon(c.n, c.parts, c.offs, c.pts, nullptr, nullptr, s), c.code);
        EXPECT_EQ(SgShapeGenerateLine(c.n, c.parts, c.offs, c.pts, nullptr, nullptr, s), c.code);
        EXPECT_TRUE(SgShapeIsNil(s));
    }
    double zbad[] = {0, kBuildNaN, 0, 0, 0};
    EXPECT_EQ(SgShapeGenerateLine(5, 1, zero, p, zbad, nullptr, s), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGeneratePoint(-3, p, nullptr, nullptr, s), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGeneratePoint(2, nullptr, nullptr, nullptr, s), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeGeneratePoint(1, p, nullptr, nullptr, nullptr), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGenerateLine(4, 2, two, p, nullptr, nullptr, nullptr),
              SG_INVALID_SHAPE_OBJECT);
    // Nothing at all is a nil shape.
    EXPECT_EQ(SgShapeGeneratePolygon(0, 0, nullptr, nullptr, nullptr, nullptr, s), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(s));
    EXPECT_EQ(SgShapeGeneratePoint(0, nullptr, nullptr, nullptr, s), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(s));
}

TEST(SgShapeGenerate, ThirtyTwoBitGridRefusesWhatItCannotHold) {
    CoordRef r;
    ASSERT_EQ(SgCoordRefSetPrecision(r, 32), SG_SUCCESS);
    ASSERT_EQ(SgCoordRefSetXY(r, 0, 0, 1000), SG_SUCCESS); // holds +/- 2147483.647
    Shape s(r);
    Pts ok = {{2147483.0, -2147483.0}};
    Pts bad = {{2147484.0, 0}};
    EXPECT_EQ(makePoints(s, ok), SG_SUCCESS);
    EXPECT_EQ(makePoints(s, bad), SG_COORD_OUT_OF_BOUNDS);
}
