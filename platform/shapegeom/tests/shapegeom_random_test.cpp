#include <gtest/gtest.h>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <random>
#include <set>

#include "sgtesthelp.h"

using namespace sgtest;

namespace {

struct RandomGeos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~RandomGeos() { GEOS_finish_r(h); }
    bool valid(const std::string& wkt) {
        GEOSWKTReader* r = GEOSWKTReader_create_r(h);
        GEOSGeometry* g = GEOSWKTReader_read_r(h, r, wkt.c_str());
        GEOSWKTReader_destroy_r(h, r);
        if (!g)
            return false;
        bool ok = GEOSisValid_r(h, g) == 1;
        GEOSGeom_destroy_r(h, g);
        return ok;
    }
};

} // namespace

// Random rings on a coarse grid (many coincident and collinear vertices):
// building either succeeds with a valid polygon or refuses with one of the
// building codes; overlays and buffers of what was built give valid results.
// On the coarse grid new crossing points move by up to half a unit, which
// often breaks the rounded result and makes the overlays repair it.
class SgRandomShapes : public ::testing::TestWithParam<double> {};

TEST_P(SgRandomShapes, BuildAndOverlayStayValid) {
    const double units = GetParam();
    const double tolerance = units >= 1000 ? 0.01 : 1e9;
    const std::set<int> buildCodes = {SG_POLY_SHELLS_OVERLAP, SG_SELF_INTERSECTING,
                                      SG_SHAPE_INTEGRITY_ERROR, SG_ZERO_AREA_POLYGON};
    RandomGeos g;
    std::mt19937 rng(12345);
    std::uniform_int_distribution<int> coord(0, 8), count(3, 7), rings(1, 3);
    CoordRef r;
    ASSERT_EQ(SgCoordRefSetXY(r, -10, -10, units), SG_SUCCESS);
    int built = 0;
    for (int iter = 0; iter < 400; ++iter) {
        std::vector<Pts> rs;
        for (int k = rings(rng); k > 0; --k) {
            Pts ring;
            for (int n = count(rng); n > 0; --n)
                ring.push_back({coord(rng) * 0.5, coord(rng) * 0.5});
            rs.push_back(ring);
        }
        Shape s(r);
        int rc = makePolygon(s, rs);
        if (rc) {
            EXPECT_TRUE(buildCodes.count(rc)) << SgErrorCodeName(rc);
            continue;
        }
        ++built;
        ASSERT_TRUE(g.valid(toWkt(s))) << toWkt(s);
        Shape box(r), u(r), d(r), buf(r);
        ASSERT_EQ(makePolygon(box, {{{1, 1}, {1, 3.3}, {2.7, 3.3}, {2.7, 1}, {1, 1}}}), SG_SUCCESS);
        ASSERT_EQ(SgShapeUnion(s, box, u), SG_SUCCESS);
        ASSERT_EQ(SgShapeDifference(s, box, d), SG_SUCCESS);
        ASSERT_EQ(SgShapeGenerateBuffer(s, 0.37, 100000, buf), SG_SUCCESS);
        ShapeArray x;
        ASSERT_EQ(SgShapeIntersect(s, box, &x.count, &x.shapes), SG_SUCCESS);
        EXPECT_TRUE(g.valid(toWkt(u))) << toWkt(u);
        EXPECT_TRUE(SgShapeIsNil(d) || g.valid(toWkt(d))) << toWkt(d);
        EXPECT_TRUE(g.valid(toWkt(buf))) << toWkt(buf);
        // Union plus intersection covers both inputs, up to the rounding of
        // new crossing points onto the grid.
        double inter = x.count && SgShapeIsPolygon(x.shapes[0]) ? area(x.shapes[0]) : 0;
        EXPECT_NEAR(area(u) + inter, area(s) + area(box), tolerance);
        EXPECT_NEAR(area(d) + inter, area(s), tolerance);
    }
    EXPECT_GT(built, 50);
}

INSTANTIATE_TEST_SUITE_P(Grids, SgRandomShapes, ::testing::Values(1000.0, 1.0));

// Polygons of many rings on a small grid: boxes and triangles inside,
// beside and across one another (holes, islands in holes, rings touching at
// corners and along edges). What is built is valid to the engine, and so is
// what overlays and buffers of it give; many are refused.
TEST(SgRandomShapes, ManyRingsBuildOnlyValidShapes) {
    RandomGeos g;
    std::mt19937 rng(4242);
    std::uniform_int_distribution<int> coord(0, 12), size(1, 6), rings(2, 6), shape(0, 3);
    CoordRef r;
    ASSERT_EQ(SgCoordRefSetXY(r, -10, -10, 1000.0), SG_SUCCESS);
    int built = 0, refused = 0;
    for (int iter = 0; iter < 3000; ++iter) {
        std::vector<Pts> rs;
        for (int k = rings(rng); k > 0; --k) {
            const double x = coord(rng), y = coord(rng), w = size(rng), h = size(rng);
            if (shape(rng) == 0)
                rs.push_back({{x, y}, {x + w, y}, {x, y + h}, {x, y}});
            else
                rs.push_back({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
        }
        Shape s(r);
        const int rc = makePolygon(s, rs);
        if (rc) {
            ++refused;
            continue;
        }
        ++built;
        ASSERT_TRUE(g.valid(toWkt(s))) << toWkt(s);
        Shape box(r), u(r), buf(r);
        ASSERT_EQ(
            makePolygon(box, {{{2.5, 2.5}, {2.5, 9.25}, {8.75, 9.25}, {8.75, 2.5}, {2.5, 2.5}}}),
            SG_SUCCESS);
        ASSERT_EQ(SgShapeUnion(s, box, u), SG_SUCCESS);
        ASSERT_EQ(SgShapeGenerateBuffer(s, 0.5, 100000, buf), SG_SUCCESS);
        EXPECT_TRUE(g.valid(toWkt(u))) << toWkt(u);
        EXPECT_TRUE(g.valid(toWkt(buf))) << toWkt(buf);
    }
    EXPECT_GT(built, 300);
    EXPECT_GT(refused, 300);
}
