#include <gtest/gtest.h>

#include <cmath>

#include "sgtesthelp.h"

using namespace sgtest;

namespace {
// Arcs are drawn as polygons inside the true circle: a 64-gon keeps 99.8 %
// of a circle's area.
constexpr double kArcLoss = 0.005;
} // namespace

TEST(SgShapeGenerateBuffer, AreasOfPointsLinesAndPolygons) {
    const double pi = M_PI;
    struct Case {
        const char* wkt;
        double distance;
        double exactArea; // with true arcs
        double arcShare;  // part of the area that comes from arcs
        std::vector<SG_POINT> inside, outside;
    } cases[] = {
        {"POINT (0 0)", 2, pi * 4, pi * 4, {{0, 0}, {1.9, 0}}, {{2.1, 0}, {1.5, 1.5}}},
        {"MULTIPOINT ((0 0), (10 0))", 1, 2 * pi, 2 * pi, {{10, 0.9}}, {{5, 0}}},
        {"LINESTRING (0 0, 10 0)", 1, 20 + pi, pi, {{5, 0.9}, {-0.7, 0}}, {{5, 1.1}, {-1.1, 0}}},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))",
         1,
         100 + 40 + pi,
         pi,
         {{5, 5}, {-0.9, 5}, {10.5, 10.5}},
         {{-1.1, 5}, {10.8, 10.8}}},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", -2, 36, 0, {{5, 5}, {2.1, 5}}, {{1.9, 5}}},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))",
         0.5,
         100 + 20 + pi / 4 - 1,
         pi / 4,
         {{3.6, 5}},
         {{5, 5}, {4.6, 5}}},
    };
    CoordRef r(-20, -20, 30, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.wkt << " by " << c.distance);
        Shape s(r), b(r);
        ASSERT_EQ(fromWkt(c.wkt, s), SG_SUCCESS);
        ASSERT_EQ(SgShapeGenerateBuffer(s, c.distance, 100000, b), SG_SUCCESS);
        EXPECT_TRUE(SgShapeIsPolygon(b));
        double a = area(b);
        EXPECT_LE(a, c.exactArea + 1e-9);
        EXPECT_GE(a, c.exactArea - c.arcShare * kArcLoss - 1e-9);
        for (const SG_POINT& p : c.inside)
            EXPECT_TRUE(containsPoint(b, p.x, p.y)) << p.x << "," << p.y;
        for (const SG_POINT& p : c.outside)
            EXPECT_FALSE(containsPoint(b, p.x, p.y)) << p.x << "," << p.y;
        ReadBack rb = readBack(b);
        EXPECT_LT(signedArea(rb.ring(0)), 0) << "shell clockwise";
    }
}

TEST(SgShapeGenerateBuffer, PointLimitGivesTooManyPoints) {
    CoordRef r(-10, -10, 10, 10);
    Shape s(r), b(r);
    ASSERT_EQ(fromWkt("POINT (1 1)", s), SG_SUCCESS);
    ASSERT_EQ(SgShapeGenerateBuffer(s, 3, 100, b), SG_SUCCESS);
    const int32_t needed = numPoints(b);
    ASSERT_GT(needed, 8);
    // One point short: refused, and the result shape is left as it was.
    Shape b2(r);
    ASSERT_EQ(fromWkt("POINT (5 5)", b2), SG_SUCCESS);
    EXPECT_EQ(SgShapeGenerateBuffer(s, 3, needed - 1, b2), SG_TOO_MANY_POINTS);
    EXPECT_TRUE(SgShapeIsPoint(b2));
    EXPECT_EQ(SgShapeGenerateBuffer(s, 3, needed, b2), SG_SUCCESS);
    EXPECT_EQ(numPoints(b2), needed);
    // A polygon of many vertices needs more than a few points per vertex.
    Shape ring(r), rb(r);
    ASSERT_EQ(makePolygon(ring, {circle(0, 0, 5, 400)}), SG_SUCCESS);
    EXPECT_EQ(SgShapeGenerateBuffer(ring, 1, 100, rb), SG_TOO_MANY_POINTS);
    EXPECT_EQ(SgShapeGenerateBuffer(ring, 1, 100 * 400, rb), SG_SUCCESS);
}

TEST(SgShapeGenerateBuffer, EdgeCases) {
    CoordRef r(0, 0, 10, 10);
    Shape s(r), line(r), b(r);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", s), SG_SUCCESS);
    ASSERT_EQ(fromWkt("LINESTRING (0 0, 10 10)", line), SG_SUCCESS);
    // Shrinking past the middle leaves nothing; lines cannot shrink.
    EXPECT_EQ(SgShapeGenerateBuffer(s, -6, 1000, b), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(b));
    EXPECT_EQ(SgShapeGenerateBuffer(line, -1, 1000, b), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(b));
    // Distance 0 keeps a polygon.
    EXPECT_EQ(SgShapeGenerateBuffer(s, 0, 1000, b), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(area(b), 100);
    // The grid of a 10 x 10 rectangle cannot hold a buffer of 1000.
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1000, 1000, b), SG_BUFFER_OUT_OF_BOUNDS);
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1e300, 1000, b), SG_BUFFER_OUT_OF_BOUNDS);
    EXPECT_EQ(SgShapeGenerateBuffer(s, std::nan(""), 1000, b), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(s, INFINITY, 1000, b), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1, 0, b), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1, -5, b), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeGenerateBuffer(nullptr, 1, 100, b), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1, 100, nullptr), SG_INVALID_SHAPE_OBJECT);
    Shape nil(r);
    EXPECT_EQ(SgShapeGenerateBuffer(nil, 1, 100, b), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(b));
    // The result may be the input.
    EXPECT_EQ(SgShapeGenerateBuffer(s, 1, 1000, s), SG_SUCCESS);
    EXPECT_NEAR(area(s), 143.14, 0.05);
}

// A line of a few points 1e-13 apart buffered by 1.5 is buffered as the
// point it stands for: a disc, made in constant work and memory however
// often it is asked (the test programs run under the leak checker).
TEST(SgShapeGenerateBuffer, TinyDegenerateLinesBufferAsTheirPoint) {
    const double tiny = 1e-13;
    const std::vector<std::vector<SG_POINT>> lines = {
        {{0, 0}, {tiny, 0}, {0, 0}, {tiny, 0}, {0, 0}},
        {{0, 0}, {tiny, 0.3 * tiny}, {0.2 * tiny, tiny}, {tiny, 0.9 * tiny}, {0.5 * tiny, 0}},
        {{0, 0}, {4 * tiny, 0}, {tiny, 0}, {3 * tiny, 0}, {2 * tiny, 0}},
    };
    CoordRef r(-3, -3, 3 + 4 * tiny, 3 + 4 * tiny);
    for (size_t k = 0; k < lines.size(); ++k) {
        SCOPED_TRACE(k);
        Shape s(r), b(r);
        ASSERT_EQ(SgShapeGenerateLine(static_cast<int32_t>(lines[k].size()), 1, nullptr,
                                      lines[k].data(), nullptr, nullptr, s),
                  SG_SUCCESS);
        for (int i = 0; i < 500; ++i)
            ASSERT_EQ(SgShapeGenerateBuffer(s, 1.5, 100000, b), SG_SUCCESS);
        EXPECT_TRUE(SgShapeIsPolygon(b));
        const double disc = M_PI * 1.5 * 1.5;
        EXPECT_LE(area(b), disc + 1e-9);
        EXPECT_GE(area(b), disc * (1 - kArcLoss));
        EXPECT_TRUE(containsPoint(b, 0, 0));
        EXPECT_TRUE(containsPoint(b, 1.49, 0));
        EXPECT_FALSE(containsPoint(b, 1.51, 0));
        int32_t points = 0;
        ASSERT_EQ(SgShapeGetNumPoints(b, 0, 0, &points), SG_SUCCESS);
        EXPECT_LE(points, 70);
    }
}
