#include "planegeom.h"

#include <cmath>

#include <gtest/gtest.h>

#include "DoubleCompare.h"

namespace {

const double kPi = std::acos(-1.0);

TEST(Vector2D, AngleDotCrossMagnitude) {
    const struct {
        double x, y, angle;
    } cases[] = {{1, 0, 0}, {0, 1, kPi / 2},     {-1, 0, kPi}, {0, -1, 3 * kPi / 2},
                 {0, 0, 0}, {1, -1, 7 * kPi / 4}};
    for (const auto& c : cases) {
        EXPECT_NEAR(Vector2D(c.x, c.y).angle(), c.angle, 1e-12) << c.x << "," << c.y;
        EXPECT_NEAR(UnitVector2D(Vector2D(c.x, c.y)).angle(), c.angle, 1e-12);
    }
    const Vector2D a(3, 4), b(-4, 3);
    EXPECT_DOUBLE_EQ(a.magnitude(), 5);
    EXPECT_DOUBLE_EQ(a.dot(b), 0);
    EXPECT_DOUBLE_EQ(a.cross(b), 25);
    EXPECT_DOUBLE_EQ(Vector2D(COruPt(1, 1), COruPt(4, 5)).magnitude(), 5);
}

TEST(UnitVector2D, NormalisesOrGivesZero) {
    const UnitVector2D u(Vector2D(3, 4));
    EXPECT_DOUBLE_EQ(u.x, 0.6);
    EXPECT_DOUBLE_EQ(u.y, 0.8);
    const UnitVector2D tiny(Vector2D(1e-33, 0));
    EXPECT_EQ(tiny.x, 0);
    EXPECT_EQ(tiny.y, 0);
    const UnitVector2D fromPoints(COruPt(1, 1), COruPt(1, 3));
    EXPECT_DOUBLE_EQ(fromPoints.y, 1);
}

TEST(DoubleCompare, RelativeTolerance) {
    EXPECT_TRUE(DoubleCompare::equal(1, 1 + 1e-13));
    EXPECT_FALSE(DoubleCompare::equal(1, 1 + 1e-11));
    EXPECT_TRUE(DoubleCompare::equal(1e6, 1e6 + 1e-7));
    EXPECT_DOUBLE_EQ(distance(COruPt(0, 0), COruPt(3, 4)), 5);
}

TEST(planegeom, LineIntersections) {
    COruPt out;
    EXPECT_EQ(intersectLines(COruPt(0, 0), Vector2D(1, 1), COruPt(0, 2), Vector2D(1, -1), out), 1);
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_DOUBLE_EQ(out.y, 1);
    EXPECT_EQ(intersectLines(COruPt(0, 0), Vector2D(1, 1), COruPt(0, 2), Vector2D(2, 2), out), 0);
    EXPECT_EQ(intersectUnitLines(COruPt(0, 0), Vector2D(5, 0), COruPt(3, -1), Vector2D(0, 7), out),
              1);
    EXPECT_DOUBLE_EQ(out.x, 3);
    double t = -1;
    // The segment from (0,0) to (2,0) meets x = 1 at its middle, x = 3 beyond its end.
    EXPECT_EQ(
        intersectSegmentLine(COruPt(0, 0), Vector2D(2, 0), COruPt(1, -1), Vector2D(0, 1), out, t),
        1);
    EXPECT_DOUBLE_EQ(t, 0.5);
    EXPECT_EQ(
        intersectSegmentLine(COruPt(0, 0), Vector2D(2, 0), COruPt(3, -1), Vector2D(0, 1), out), 0);
}

TEST(planegeom, OffsetLinesAndProjection) {
    COruPt out;
    // Right-hand offsets: the x axis shifted by 1 to its right is y = -1,
    // the y axis (upwards) shifted by 1 to its right is x = 1.
    EXPECT_EQ(intersectOffsetLines(COruPt(0, 0), UnitVector2D(Vector2D(1, 0)), 1, COruPt(0, 0),
                                   UnitVector2D(Vector2D(0, 1)), 1, out),
              1);
    EXPECT_DOUBLE_EQ(out.x, 1);
    EXPECT_DOUBLE_EQ(out.y, -1);
    EXPECT_EQ(
        intersectOffsetSegments(COruPt(0, 0), COruPt(4, 0), 1, COruPt(0, 0), COruPt(0, 4), 1, out),
        1);
    EXPECT_DOUBLE_EQ(out.x, 1);
    COruPt foot;
    double t, s;
    projectPointOnLine(COruPt(0, 0), UnitVector2D(Vector2D(1, 0)), COruPt(3, 2), foot, t, s);
    EXPECT_DOUBLE_EQ(t, 3);
    EXPECT_EQ(foot, COruPt(3, 0));
    EXPECT_DOUBLE_EQ(s, -2); // left of the line: negative
}

TEST(planegeom, CirclesAndLines) {
    COruPt a, b;
    const UnitVector2D xAxis(Vector2D(1, 0));
    EXPECT_EQ(intersectLineCircle(COruPt(0, 0), 1, COruPt(-5, 0), xAxis, 0, a, b), 2);
    EXPECT_NEAR(std::fabs(a.x), 1, 1e-12);
    EXPECT_NEAR(a.x, -b.x, 1e-12);
    EXPECT_EQ(intersectLineCircle(COruPt(0, 1), -1, COruPt(-5, 0), xAxis, 0, a, b), 1); // tangent
    EXPECT_NEAR(a.x, 0, 1e-12);
    EXPECT_EQ(intersectLineCircle(COruPt(0, 3), 1, COruPt(-5, 0), xAxis, 0, a, b), 0);
    EXPECT_EQ(intersectSegmentCircle(COruPt(0, 0), 2, COruPt(-5, 0), COruPt(5, 0), 0, a, b), 2);

    EXPECT_EQ(intersectCircles(COruPt(0, 0), 1, COruPt(2, 0), 1, a, b), 1); // touching
    EXPECT_NEAR(a.x, 1, 1e-9);
    EXPECT_NEAR(a.y, 0, 1e-6);
    EXPECT_EQ(intersectCircles(COruPt(0, 0), 1, COruPt(0, 0), 2, a, b), 0); // concentric
    EXPECT_EQ(intersectCircles(COruPt(0, 0), 1, COruPt(5, 0), 1, a, b), 0); // apart
    EXPECT_EQ(intersectCircles(COruPt(0, 0), 5, COruPt(1, 0), 1, a, b), 0); // one inside the other
    EXPECT_EQ(intersectCircles(COruPt(0, 0), 2, COruPt(2, 0), 2, a, b), 2);
    EXPECT_NEAR(a.x, 1, 1e-12);
    EXPECT_NEAR(b.x, 1, 1e-12);
    EXPECT_NEAR(a.y, -b.y, 1e-12);
    EXPECT_NEAR(std::fabs(a.y), std::sqrt(3.0), 1e-12);
}

} // namespace
