/*
 * Checks the geometry functions of Between against small cases worked out by hand, mostly tables
 * whose rows carry input and expected output. The rows pin conventions that callers depend on:
 * which side of a line counts as left, which ring direction gives a positive area, which polygon
 * edges belong to the inside. Output variables are often filled with a marker such as 99, -7 or
 * -77 first, so that a call that must leave them alone can be told from one that writes.
 * Degenerate input, such as a zero-length segment, has its own expected answer: a return code, a
 * count of zero or NaN coordinates.
 */
#include "Between.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Absolute tolerance. It suits these tests because their coordinates are small, so rounding errors
// stay far below it.
const double kTol = 1e-12;

// NaN is the one double value that compares unequal to itself.
bool isNaN(double v) {
    return v != v;
}

#undef EXPECT_POINT_NEAR // one of these tests' files may define it before
// The do/while wrapper makes the two checks a single statement, so the macro can follow an if
// without braces, as the window table below does. The argument p is evaluated twice, and no
// message can be streamed into the macro.
#define EXPECT_POINT_NEAR(p, ex, ey, tol)                                                          \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (ex), (tol));                                                           \
        EXPECT_NEAR((p).y, (ey), (tol));                                                           \
    } while (0)

// From (1, 2) to (4, 6) the steps are 3 and 4, so the squared distance is 9 + 16 = 25 and the
// distance 5.
TEST(Between, DistancesAndScaling) {
    LE_Point a{1, 2}, b{4, 6};
    EXPECT_DOUBLE_EQ(Between::pointDist2(a, b), 25);
    EXPECT_DOUBLE_EQ(Between::pointDist(a, b), 5);
    LE_Point s = 2.5 * a;
    EXPECT_EQ(s.x, 2.5);
    EXPECT_EQ(s.y, 5);
}

// The result is a code, not a signed distance: 1 for right, 0 for left, -1 for on the infinite
// line and -2 when the two line points coincide. Left is 0, so the code must not be used as a
// plain truth value.
TEST(Between, LineSide) {
    struct Case {
        LE_Point p, a, b;
        int side;
    } cases[] = {
        {{0.5, -1}, {0, 0}, {1, 0}, 1}, // right of an eastward line
        {{0.5, 1}, {0, 0}, {1, 0}, 0},  // left
        {{3, 0}, {0, 0}, {1, 0}, -1},   // on the line, beyond the segment
        {{0.25, 0.25}, {0, 0}, {1, 1}, -1}, {{5, 5}, {2, 2}, {2, 2}, -2}, // zero-length segment
        {{-1, 0}, {0, 0}, {0, 1}, 0}, // left of a northward line
        {{1, 0}, {0, 0}, {0, 1}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lineSide(c.p.x, c.p.y, c.a.x, c.a.y, c.b.x, c.b.y), c.side)
            << c.p.x << "," << c.p.y;
        // The pointer form has to agree with the coordinate form on each row.
        EXPECT_EQ(lineSideP(&c.p, &c.a, &c.b), c.side);
    }
}

// The sign of dist2 carries the side, negative on the left and positive on the right, so it needs
// fabs before a square root. For the point (1, -2) over the segment from (0, 0) to (2, 0) the foot
// is (1, 0), t is 0.5 and dist2 is +4. A zero-length segment returns 1, puts the foot on its start
// with t = 0, and still gives the squared distance: 2*2 + 3*3 = 13.
TEST(Between, PointLineFun) {
    struct Case {
        LE_Point p, a, b;
        int ret;
        LE_Point foot;
        double t, dist2, len2;
    } cases[] = {
        {{1, 1}, {0, 0}, {2, 0}, 0, {1, 0}, 0.5, -1, 4},    // left: negative
        {{1, -2}, {0, 0}, {2, 0}, 0, {1, 0}, 0.5, 4, 4},    // right: positive
        {{2, 0}, {0, 0}, {2, 0}, 0, {2, 0}, 1, 0, 4},       // the end point
        {{0, 0}, {0, 0}, {2, 0}, 0, {0, 0}, 0, 0, 4},       // the start point
        {{-1, 1}, {0, 0}, {2, 0}, 0, {-1, 0}, -0.5, -1, 4}, // foot before the start, unclamped
        {{3, 4}, {1, 1}, {1, 1}, 1, {1, 1}, 0, 13, 0},      // degenerate segment
    };
    for (const Case& c : cases) {
        PointLine pl;
        EXPECT_EQ(Between::PointLineFun(c.p, c.a, c.b, &pl), c.ret);
        EXPECT_POINT_NEAR(pl.foot, c.foot.x, c.foot.y, kTol);
        EXPECT_NEAR(pl.t, c.t, kTol);
        EXPECT_NEAR(pl.dist2, c.dist2, kTol);
        EXPECT_NEAR(pl.len2, c.len2, kTol);
    }
}

// Both functions return 0 when they find a point and 1 for parallel lines. Here (0, 0) + s(1, 1)
// meets (0, 2) + s(1, -1) at s = 1, which is (1, 1).
TEST(Between, RayCrossAndLineCross) {
    double x = 99, y = 99;
    EXPECT_EQ(Between::rayCross(0, 0, 1, 1, 0, 2, 1, -1, &x, &y), 0);
    EXPECT_NEAR(x, 1, kTol);
    EXPECT_NEAR(y, 1, kTol);
    // Parallel: nothing written unless a direction is zero.
    x = y = 99;
    // The directions (1, 0) and (2, 0) are parallel, so x keeps its marker 99 and a caller must
    // look at the return value before it uses the outputs.
    EXPECT_EQ(Between::rayCross(0, 0, 1, 0, 0, 1, 2, 0, &x, &y), 1);
    EXPECT_EQ(x, 99);
    // A zero direction also returns 1, yet the start of that ray is written: (3, 4) when the first
    // ray has no direction, (7, 8) below when the second has none.
    EXPECT_EQ(Between::rayCross(3, 4, 0, 0, 0, 1, 2, 0, &x, &y), 1);
    EXPECT_EQ(x, 3);
    EXPECT_EQ(y, 4);
    EXPECT_EQ(Between::rayCross(3, 4, 1, 0, 7, 8, 0, 0, &x, &y), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 8);

    LE_Point out{99, 99};
    // Shared end point, even collinear.
    EXPECT_EQ(Between::lineCross({0, 0}, {1, 0}, {1, 0}, {2, 0}, &out), 0);
    // The lines are collinear here, which would otherwise count as parallel; the common end point
    // (1, 0) has to be recognised first.
    EXPECT_EQ(out.x, 1);
    EXPECT_EQ(out.y, 0);
    // Crossing of the lines outside the segments.
    EXPECT_EQ(Between::lineCross({0, 0}, {1, 0}, {3, 1}, {3, 2}, &out), 0);
    // y = 0 and x = 3 cross at (3, 0), although the first segment ends at x = 1.
    EXPECT_POINT_NEAR(out, 3, 0, kTol);
    EXPECT_EQ(Between::lineCross({0, 0}, {1, 0}, {0, 1}, {1, 1}, &out), 1);
}

// Left and bottom edges belong to the square, right and top edges do not. Two squares that share
// an edge therefore never both claim a point on it. The ring repeats its first point at the end,
// and the count of 5 includes that repeat.
TEST(Between, PointInPolygonIsHalfOpen) {
    const LE_Point sq[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    struct Case {
        LE_Point p;
        int inside;
    } cases[] = {
        {{0.5, 0.5}, 1}, {{0, 0.5}, 1}, // left edge counts inside
        {{1, 0.5}, 0},                  // right edge outside
        {{0.5, 0}, 1},   {{0.5, 1}, 0}, // bottom in, top out
        {{1.5, 0.5}, 0}, {{-0.5, 0.5}, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Between::PointInPolygon(c.p, 5, sq), c.inside) << c.p.x << "," << c.p.y;
    // With one point or none there is no edge to test, so the answer is outside even for a
    // position within the full square.
    EXPECT_EQ(Between::PointInPolygon({0.5, 0.5}, 1, sq), 0);
    EXPECT_EQ(Between::PointInPolygon({0.5, 0.5}, 0, sq), 0);
}

// The number after the two points says which ends may be extended: 0 neither, 3 before the start,
// 12 beyond the end, 10 both. The flag after the position chooses between a fraction of the
// segment and plain units. A position of -0.5 on this segment of length 10 means x = -5, which is
// clamped to 0 unless the start may be extended.
TEST(Between, TangentAndNormalQueries) {
    LE_Point a{0, 0}, b{10, 0}, f, s;
    Between::QueryTangent(a, b, 0, -0.5, true, 0.2, &f, &s);
    EXPECT_POINT_NEAR(f, 0, 0, kTol);   // clamped to the start
    EXPECT_POINT_NEAR(s, 0.2, 0, kTol); // the length is always in units
    Between::QueryTangent(a, b, 10, -0.5, true, 0.2, &f, &s);
    EXPECT_POINT_NEAR(f, -5, 0, kTol); // extension allowed
    Between::QueryTangent(a, b, 3, 1.5, true, 0, &f, nullptr);
    EXPECT_POINT_NEAR(f, 10, 0, kTol); // only the start may be extended
    Between::QueryTangent(a, b, 12, 1.5, true, 0, &f, nullptr);
    EXPECT_POINT_NEAR(f, 15, 0, kTol);
    // With the flag false the position 4 is a distance, so the foot is x = 4, and a tangent of
    // length 3 ends at x = 7.
    Between::QueryTangent(a, b, 0, 4, false, 3, &f, &s); // lengths in units
    EXPECT_POINT_NEAR(f, 4, 0, kTol);
    EXPECT_POINT_NEAR(s, 7, 0, kTol);

    // The segment runs along +x, so a clockwise quarter turn points along -y and the normal from
    // (4, 0) ends at (4, -3).
    Between::QueryNormal(a, b, 0, 4, false, 3, &f, &s); // a quarter turn clockwise
    EXPECT_POINT_NEAR(f, 4, 0, kTol);
    EXPECT_POINT_NEAR(s, 4, -3, kTol);
    Between::QueryNormal(a, b, 0, 4, false, 3, nullptr, &s);
    EXPECT_POINT_NEAR(s, 4, -3, kTol);

    // Ordinary values go in first, so the NaN found afterwards must have been written by the call.
    // A zero-length segment has no direction, and neither query reports that through a return
    // value.
    f = s = LE_Point{1, 1};
    Between::QueryTangent(a, a, 0, 0.5, true, 1, &f, &s);
    EXPECT_TRUE(isNaN(f.x));
    EXPECT_TRUE(isNaN(s.x));
    Between::QueryNormal(a, a, 0, 0.5, true, 1, nullptr, &s);
    EXPECT_TRUE(isNaN(s.x));
}

// The result lies at dist from the first point, in the direction of the second one turned by the
// angle with the given sine. The length 5 of the base line plays no part: dist 1 with sine
// sqrt(0.5), which is 45 degrees, gives (0.7071, 0.7071).
TEST(Between, ConstructDeflection) {
    const double r = std::sqrt(0.5);
    struct Case {
        double dist, sine;
        bool left;
        LE_Point expect;
    } cases[] = {
        {2, 0, true, {2, 0}},   {2, 1, true, {0, 2}}, // a quarter turn to the left
        {2, 1, false, {0, -2}},                       // to the right
        {2, -1, true, {0, 2}},                        // the sign of the sine is ignored
        {1, r, true, {r, r}},
    };
    for (const Case& c : cases) {
        LE_Point p = Between::ConstructDeflection({0, 0}, {5, 0}, c.dist, c.sine, c.left);
        EXPECT_POINT_NEAR(p, c.expect.x, c.expect.y, 1e-12);
    }
    EXPECT_TRUE(isNaN(Between::ConstructDeflection({1, 1}, {1, 1}, 1, 0.5, true).x));
    LE_Point bad = Between::ConstructDeflection({0, 0}, {1, 0}, 1, 1.5, true);
    // No angle has a sine of 1.5. The test accepts NaN in either coordinate, so a caller should
    // check both.
    EXPECT_TRUE(isNaN(bad.x) || isNaN(bad.y));
}

// fP and fQ use the same extension numbers as the tangent queries. In "extended P" the segment P
// ends at x = 1 and Q stands at x = 2, so P is met at tP = 2 and Q at tQ = 0.5. With 3 on P the
// same pair has no crossing, since that extends P the other way. Collinear segments give a point
// when they touch end to end, but none when they overlap.
TEST(Between, IntersectionTable) {
    struct Case {
        const char* what;
        LE_Point p1, p2;
        unsigned long fP;
        LE_Point q1, q2;
        unsigned long fQ;
        unsigned points, collinear, touching;
        LE_Point out;
        double tP, tQ;
    } cases[] = {
        {"plain crossing", {0, 0}, {2, 2}, 0, {0, 2}, {2, 0}, 0, 1, 0, 0, {1, 1}, 0.5, 0.5},
        {"shared start", {0, 0}, {1, 1}, 0, {0, 0}, {1, -1}, 0, 1, 0, 0, {0, 0}, 0, 0},
        {"p2 meets q1", {0, 0}, {1, 1}, 0, {1, 1}, {2, 0}, 0, 1, 0, 0, {1, 1}, 1, 0},
        {"collinear touching", {0, 0}, {1, 0}, 0, {1, 0}, {3, 0}, 0, 1, 1, 1, {1, 0}, 1, 0},
        {"collinear overlapping", {0, 0}, {2, 0}, 0, {1, 0}, {3, 0}, 0, 0, 0, 0, {0, 0}, 0, 0},
        {"outside P", {0, 0}, {1, 0}, 0, {2, -1}, {2, 1}, 0, 0, 0, 0, {0, 0}, 0, 0},
        {"extended P", {0, 0}, {1, 0}, 12, {2, -1}, {2, 1}, 0, 1, 0, 0, {2, 0}, 2, 0.5},
        {"start-extension only", {0, 0}, {1, 0}, 3, {2, -1}, {2, 1}, 0, 0, 0, 0, {0, 0}, 0, 0},
        {"extended both", {0, 0}, {1, 0}, 10, {3, 1}, {3, 2}, 10, 1, 0, 0, {3, 0}, 3, -1},
        {"parallel", {0, 0}, {1, 0}, 10, {0, 1}, {1, 1}, 10, 0, 0, 0, {0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        // The marker -77 lies outside the expected results, so an unwanted write shows up in the
        // rows without a crossing.
        LE_Point out{-77, -77};
        double tP = -77, tQ = -77;
        IntersectionInfo info =
            Between::Intersection(c.p1, c.p2, c.fP, c.q1, c.q2, c.fQ, &out, &tP, &tQ);
        EXPECT_EQ(info.points, c.points) << c.what;
        EXPECT_EQ(info.collinearPoints, c.collinear) << c.what;
        EXPECT_EQ(info.touching, c.touching) << c.what;
        // out, tP and tQ have a meaning only when a point was reported; otherwise they must be
        // untouched.
        if (c.points) {
            EXPECT_POINT_NEAR(out, c.out.x, c.out.y, 1e-12);
            EXPECT_NEAR(tP, c.tP, 1e-12) << c.what;
            EXPECT_NEAR(tQ, c.tQ, 1e-12) << c.what;
        } else {
            EXPECT_EQ(out.x, -77) << c.what; // nothing written
            EXPECT_EQ(tP, -77) << c.what;
        }
    }
    // Null outputs are allowed.
    EXPECT_EQ(Between::Intersection({0, 0}, {2, 2}, 0, {0, 2}, {2, 0}, 0, nullptr, nullptr, nullptr)
                  .points,
              1u);
}

// Crossings very close to an end are moved onto it, and the checks use exact equality on purpose.
// Callers can then compare t with 0 or 1 directly. For the first pair t would be 1e-9 / 1000 =
// 1e-12, and exactly 0 is expected.
TEST(Between, IntersectionSnapsNearEndsExactly) {
    // Q crosses P at 1e-12 of P's length from its start.
    LE_Point p1{0, 0}, p2{1000, 0};
    LE_Point q1{1e-9, -1}, q2{1e-9, 1};
    LE_Point out;
    double tP = -1, tQ = -1;
    IntersectionInfo info = Between::Intersection(p1, p2, 0, q1, q2, 0, &out, &tP, &tQ);
    ASSERT_EQ(info.points, 1u);
    EXPECT_EQ(tP, 0.0);
    EXPECT_EQ(out.x, 0.0);
    EXPECT_EQ(out.y, 0.0);
    // Near the end of P.
    LE_Point r1{1000 - 1e-9, -1}, r2{1000 - 1e-9, 1};
    info = Between::Intersection(p1, p2, 0, r1, r2, 0, &out, &tP, &tQ);
    ASSERT_EQ(info.points, 1u);
    EXPECT_EQ(tP, 1.0);
    EXPECT_EQ(out.x, 1000.0);
    // Just beyond the end but within tolerance of Q: snapped back onto P.
    LE_Point s1{1000 + 1e-9, -1}, s2{1000 + 1e-9, 1};
    // Unsnapped, t would be about 1 + 1e-12, just past the end of P, and the crossing would be
    // lost because P may not be extended.
    info = Between::Intersection(p1, p2, 0, s1, s2, 0, &out, &tP, &tQ);
    ASSERT_EQ(info.points, 1u);
    EXPECT_EQ(tP, 1.0);
    // The crossing point weighs the longer segment more.
    info = Between::Intersection({0, 0}, {4, 4}, 0, {0, 2}, {2, 0}, 0, &out, &tP, &tQ);
    ASSERT_EQ(info.points, 1u);
    EXPECT_POINT_NEAR(out, 1, 1, 1e-12);
}

// Both segments may be extended here, so the range of t does not rule the crossing out; the NaN
// itself has to lead to zero points.
TEST(Between, IntersectionOfNaNInputReportsNothing) {
    LE_Point out{-77, -77};
    IntersectionInfo info =
        Between::Intersection({TheNaN, 0}, {1, 1}, 10, {0, 1}, {1, 0}, 10, &out, nullptr, nullptr);
    EXPECT_EQ(info.points, 0u);
    EXPECT_EQ(out.x, -77);
}

// The flag chooses between the segment and the infinite line through it. From (-3, 4) the line y =
// 0 is 4 away, but the nearest point of the segment is its start, at distance 5. When both ends
// coincide, the two modes give the distance to that point.
TEST(Between, DistanceTable) {
    struct Case {
        LE_Point a, b, p;
        bool segment;
        double d;
    } cases[] = {
        {{0, 0}, {4, 0}, {2, 3}, true, 3},
        {{0, 0}, {4, 0}, {-3, 4}, true, 5},
        {{0, 0}, {4, 0}, {-3, 4}, false, 4},
        {{0, 0}, {4, 0}, {7, -4}, true, 5},
        {{1, 1}, {1, 1}, {4, 5}, true, 5},
        {{1, 1}, {1, 1}, {4, 5}, false, 5},
        {{0, 0}, {3, 3}, {0, 3}, false, std::sqrt(4.5)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Between::Distance(c.a, c.b, c.p, c.segment), c.d, 1e-12);
}

// The centre lies on the perpendicular through the middle of the chord. With half a chord of 1 and
// radius sqrt(2) its offset is sqrt(2 - 1) = 1, to the left for false and to the right for true. A
// radius of 0.9 cannot span the chord, and the result is NaN.
TEST(Between, CircleCenter) {
    LE_Point c = Between::CircleCenter({0, 0}, {2, 0}, std::sqrt(2.0), false);
    EXPECT_POINT_NEAR(c, 1, 1, 1e-12); // left of the chord
    c = Between::CircleCenter({0, 0}, {2, 0}, std::sqrt(2.0), true);
    EXPECT_POINT_NEAR(c, 1, -1, 1e-12);
    c = Between::CircleCenter({0, 0}, {2, 0}, 1, true);
    EXPECT_POINT_NEAR(c, 1, 0, 1e-12); // diameter
    EXPECT_TRUE(isNaN(Between::CircleCenter({0, 0}, {2, 0}, 0.9, false).x));
}

// The line y = 3 is 3 from the centre, so the half chord is sqrt(25 - 9) = 4. Points come in the
// direction of the line, here from -4 to 4.
TEST(Between, IntersectCircleAndLine) {
    LE_Point out[2] = {{-7, -7}, {-7, -7}};
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {-10, 3}, {10, 3}, 2, out), 2);
    EXPECT_POINT_NEAR(out[0], -4, 3, 1e-12);
    EXPECT_POINT_NEAR(out[1], 4, 3, 1e-12);
    // Line at exactly the radius: one point, the foot.
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {-10, 5}, {10, 5}, 2, out), 1);
    EXPECT_POINT_NEAR(out[0], 0, 5, 1e-12);
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {-10, 6}, {10, 6}, 2, out), 0);
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {1, 1}, {1, 1}, 2, out), 0);
    // Room for one point writes one.
    out[1] = LE_Point{-7, -7};
    // The return value counts the points that exist, not those written. With room for one it is
    // still 2, so a caller must limit its loop to the room it passed.
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {3, -10}, {3, 10}, 1, out), 2);
    EXPECT_POINT_NEAR(out[0], 3, -4, 1e-12);
    EXPECT_EQ(out[1].x, -7);
    EXPECT_EQ(Between::IntersectCircleAndLine({0, 0}, 5, {3, -10}, {3, 10}, 0, nullptr), 2);
}

// An area handle is started, given the ring point by point and then finished. The rings passed in
// repeat their first point at the end.
double ringArea(const std::vector<LE_Point>& ring) {
    _AreaHandle h;
    Between::iniArea(&h);
    for (const LE_Point& p : ring)
        Between::addArea(&h, p);
    return Between::finalArea(&h);
}

// Works like ringArea, with an optional clip window. touched is handed out separately because the
// caller gets back just the Centroid, not the handle.
Centroid ringCentroid(const std::vector<LE_Point>& ring, const double* window, bool* touched) {
    CentroidHandle h;
    Between::iniCentroid(&h, window);
    for (const LE_Point& p : ring)
        Between::addCentroid(&h, p);
    Between::finalCentroid(&h);
    if (touched)
        *touched = h.touched;
    return h;
}

// The two calculations use opposite signs: a clockwise unit square has area -1 from finalArea but
// +1 in the centroid. Mixing the two without a sign change turns rings inside out.
TEST(Between, AreaAndCentroidSignConventions) {
    std::vector<LE_Point> cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}};
    std::vector<LE_Point> ccw(cw.rbegin(), cw.rend());
    EXPECT_NEAR(ringArea(cw), -1, kTol);
    EXPECT_NEAR(ringArea(ccw), 1, kTol);
    Centroid c = ringCentroid(cw, nullptr, nullptr);
    EXPECT_NEAR(c.area, 1, kTol);
    EXPECT_POINT_NEAR(c.point, 0.5, 0.5, kTol);
    EXPECT_NEAR(ringCentroid(ccw, nullptr, nullptr).area, -1, kTol);
    _AreaHandle empty;
    Between::iniArea(&empty);
    EXPECT_EQ(Between::finalArea(&empty), 0);
}

// With a window, area, centre and box describe the clipped part of the ring. The rectangle from x
// = 5 to 15 and y = 2 to 4 is cut at x = 10, which leaves area 10 and centre (7.5, 3). A ring that
// surrounds the window gives the window itself and touched = false, as its outline never enters.
// The L-shape is three unit squares, whose centres average to 5/6 in both directions.
TEST(Between, CentroidTable) {
    const double win[4] = {0, 0, 10, 10};
    struct Case {
        const char* what;
        std::vector<LE_Point> ring;
        bool window;
        double area;
        LE_Point centre;
        double box[4];
        bool touched;
    } cases[] = {
        {"L-shape, no window",
         {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {0, 0}},
         false,
         3,
         {5.0 / 6, 5.0 / 6},
         {0, 0, 2, 2},
         true},
        {"inside the window",
         {{2, 2}, {2, 4}, {6, 4}, {6, 2}, {2, 2}},
         true,
         8,
         {4, 3},
         {2, 2, 6, 4},
         true},
        {"ring around the window",
         {{-10, -10}, {-10, 20}, {20, 20}, {20, -10}, {-10, -10}},
         true,
         100,
         {5, 5},
         {0, 0, 10, 10},
         false},
        {"ring around the window, diagonal edges",
         {{5, -30}, {-30, 5}, {5, 40}, {40, 5}, {5, -30}},
         true,
         100,
         {5, 5},
         {0, 0, 10, 10},
         false},
        {"half outside on the right",
         {{5, 2}, {5, 4}, {15, 4}, {15, 2}, {5, 2}},
         true,
         10,
         {7.5, 3},
         {5, 2, 10, 4},
         true},
        {"crossing the window corner",
         {{8, 8}, {8, 12}, {12, 12}, {12, 8}, {8, 8}},
         true,
         4,
         {9, 9},
         {8, 8, 10, 10},
         true},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so the check passes only if the value was
        // really set.
        bool touched = !c.touched;
        Centroid r = ringCentroid(c.ring, c.window ? win : nullptr, &touched);
        EXPECT_NEAR(r.area, c.area, 1e-9) << c.what;
        EXPECT_POINT_NEAR(r.point, c.centre.x, c.centre.y, 1e-9);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(r.box[i], c.box[i], 1e-12) << c.what << " box " << i;
        EXPECT_EQ(touched, c.touched) << c.what;
    }
    // An invalid window counts as none.
    const double inverted[4] = {10, 0, 0, 10};
    // The window's lowest x, 10, is above its highest, 0. touched is already true after
    // iniCentroid when there is no window.
    CentroidHandle h;
    Between::iniCentroid(&h, inverted);
    EXPECT_FALSE(h.hasWindow);
    EXPECT_TRUE(h.touched);
}

// Each coordinate is clamped by itself, so (-3, 7) becomes the corner (0, 5) and a point inside
// stays as it is.
TEST(Between, ProjectWindow) {
    const double win[4] = {0, 0, 10, 5};
    LE_Point out;
    Between::projectWindow(win, {-3, 7}, &out);
    EXPECT_EQ(out.x, 0);
    EXPECT_EQ(out.y, 5);
    Between::projectWindow(win, {4, 2}, &out);
    EXPECT_EQ(out.x, 4);
    EXPECT_EQ(out.y, 2);
}

// The count covers border crossings, so a segment wholly inside gives 0 just like one far away,
// and touched tells the two apart. Crossings come in the order of travel from a to b. With
// addCorner, a segment that passes outside a corner gives that corner: the one from (-2, 1) to (1,
// -2) follows x + y = -1 and yields (0, 0), with touched still false.
TEST(Between, IntersectWindowTable) {
    const double win[4] = {0, 0, 10, 10};
    struct Case {
        const char* what;
        LE_Point a, b;
        bool addCorner;
        int count;
        LE_Point p0, p1;
        bool touched;
    } cases[] = {
        {"inside", {1, 1}, {2, 2}, true, 0, {}, {}, true},
        {"far outside", {-5, -5}, {-1, 20}, true, 0, {}, {}, false},
        {"entering", {-5, 5}, {5, 5}, false, 1, {0, 5}, {}, true},
        {"crossing left to right", {-5, 5}, {15, 5}, false, 2, {0, 5}, {10, 5}, true},
        {"crossing right to left", {15, 5}, {-5, 5}, false, 2, {10, 5}, {0, 5}, true},
        {"crossing top to bottom", {5, 15}, {5, -5}, false, 2, {5, 10}, {5, 0}, true},
        {"diagonal", {-1, 5}, {5, 11}, false, 2, {0, 6}, {4, 10}, true},
        {"passing the lower-left corner", {-1, 5}, {5, -1}, false, 2, {0, 4}, {4, 0}, true},
        {"cutting past a corner", {-2, 1}, {1, -2}, true, 1, {0, 0}, {}, false},
        {"cutting past a corner, no corner", {-2, 1}, {1, -2}, false, 0, {}, {}, false},
        {"past the upper-right corner", {9, 12}, {12, 9}, true, 1, {10, 10}, {}, false},
        {"past the upper-left corner", {-2, 9}, {1, 12}, true, 1, {0, 10}, {}, false},
        {"past the lower-right corner", {9, -2}, {12, 1}, true, 1, {10, 0}, {}, false},
        {"along the border outside", {-5, 0}, {15, 0}, true, 0, {}, {}, false},
    };
    for (const Case& c : cases) {
        LE_Point out[2] = {{-7, -7}, {-7, -7}};
        bool touched = false;
        int n = Between::intersectWindow(win, c.a, c.b, out, c.addCorner, &touched);
        EXPECT_EQ(n, c.count) << c.what;
        if (n >= 1)
            EXPECT_POINT_NEAR(out[0], c.p0.x, c.p0.y, 1e-12);
        if (n >= 2)
            EXPECT_POINT_NEAR(out[1], c.p1.x, c.p1.y, 1e-12);
        EXPECT_EQ(touched, c.touched) << c.what;
        // Null outputs are allowed.
        EXPECT_EQ(Between::intersectWindow(win, c.a, c.b, nullptr, c.addCorner, nullptr), c.count);
    }
}

TEST(Between, IntersectWindowNeverWritesMoreThanTwoPoints) {
    // Lines grazing a corner in every direction, at scales where rounding
    // could report a crossing of three borders.
    const double win[4] = {0, 0, 1, 1};
    for (int i = 0; i < 2000; ++i) {
        // Runs from 1 down to 2^-59. Below 2^-53 the sum 1 + e rounds to exactly 1, so the lines
        // go from clearly missing the corner to hitting it.
        double e = std::ldexp(1.0, -(i % 60));
        LE_Point a{-1, 1 + e - (i % 3) * e}, b{1 + e, -1 - (i % 5) * e};
        // The third element is a guard: intersectWindow may fill two, and the marker in out[2]
        // shows whether it went further.
        LE_Point out[3] = {{-7, -7}, {-7, -7}, {-7, -7}};
        int n = Between::intersectWindow(win, a, b, out, true, nullptr);
        ASSERT_LE(n, 2);
        ASSERT_EQ(out[2].x, -7);
    }
}

} // namespace

#undef EXPECT_POINT_NEAR
