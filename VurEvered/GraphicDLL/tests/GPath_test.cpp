/*
 * Checks that the bulk ways of adding to a GPath leave exactly the path that the simpler calls
 * leave. Each test builds two paths from the same table entry, one through the bulk call and one
 * through the reference, copies them out with held() and compares the copies with expectSame().
 * The reference is moveTo, lineTo, close and curveTo for the first and last tests, but addContour
 * for the mapped one, which therefore leans on the first test. All three tests run on an empty
 * path and on one already begun.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "GPath.h"

namespace {

// What a path holds, to compare two ways of building it.
struct Held {
    std::vector<uint8_t> ops;
    std::vector<double> points;
    bool hasBounds = false;
    // Zeroed so that the corners hold defined values to compare even where bounds() reports none.
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// Takes copies, so a snapshot stays as it was when the path is changed afterwards; the mapped test
// needs this for its state before the call.
Held held(const GPath& p) {
    Held h;
    h.ops = p.ops();
    h.points.assign(p.points().begin(), p.points().end());
    h.hasBounds = p.bounds(h.x0, h.y0, h.x1, h.y1);
    return h;
}

// The same numbers, zeros of the same sign.
void expectSameNumber(double a, double b, const std::string& where) {
    // 0.0 == -0.0 holds, so this check alone would miss a flipped zero; the sign is compared
    // separately. NaN equals nothing, itself included, so a NaN held by both paths fails here too.
    EXPECT_EQ(a, b) << where;
    EXPECT_EQ(std::signbit(a), std::signbit(b)) << where;
}

void expectSame(const Held& a, const Held& b, const std::string& where) {
    EXPECT_EQ(a.ops, b.ops) << where;
    // A failed ASSERT leaves this function only, which keeps the loop from reading past the
    // shorter list; the calling test goes on to its next case.
    ASSERT_EQ(a.points.size(), b.points.size()) << where;
    for (size_t i = 0; i < a.points.size(); ++i)
        expectSameNumber(a.points[i], b.points[i], where + ", value " + std::to_string(i));
    EXPECT_EQ(a.hasBounds, b.hasBounds) << where;
    expectSameNumber(a.x0, b.x0, where + ", x0");
    expectSameNumber(a.y0, b.y0, where + ", y0");
    expectSameNumber(a.x1, b.x1, where + ", x1");
    expectSameNumber(a.y1, b.y1, where + ", y1");
}

} // namespace

TEST(GPath, AContourAddedInOneStepHoldsWhatPointByPointGives) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<double> xy;
        bool closed;
    } cases[] = {
        {"nothing, closed", {}, true},
        {"nothing, open", {}, false},
        {"one point", {3, 4}, true},
        {"a triangle", {0, 0, 10, 0, 5, 8}, true},
        {"an open line", {5, 5, -2, 7, 9, -3, 1, 1}, false},
        {"bounds from the last point", {1, 1, 2, 2, 3, 3, -4, 9}, true},
        {"a repeated point", {2, 2, 2, 2, 6, 1}, false},
        {"far off and not numbers", {nan, 1, 2e12, -inf, inf, nan, -3e9, 4}, true},
        {"negative zero", {-0.0, 0.0, 0.0, -0.0}, false},
        {"zeros of both signs, the bounds' first",
         {1, 1, 0.0,  -0.0, -0.0, 0.0,  0.0, -0.0, -0.0, 0.0,
          3, 2, -0.0, 0.0,  0.0,  -0.0, 5,   5,    -0.0, -0.0},
         true},
        {"zeros of both signs within a group of four",
         {-1, 1, -1, 1, -1, 1, -1, 1, 0.0, -0.0, -0.0, 0.0, -3, 3, -3, 3, -2, 2},
         false},
        {"far off among nine", {1, 2, 3, 4, 5, 6, 7, 8, 9, 2e7, 1, 1, 2, 2, 3, 3, 4, 4}, false},
        {"not a number last of nine",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1, 1, 2, 2, 3, 3, 4, nan},
         true},
        {"infinite among six", {1, 2, 3, -inf, 5, 6, 7, 8, 9, 1, 1, 1}, false},
    };
    // Each alone and each after a contour already in the path (the bounds
    // then start from that contour's).
    for (bool after : {false, true}) {
        for (const Case& c : cases) {
            GPath one, each;
            if (after) {
                // The points (-1, 100) and (50, -20) span x from -1 to 50 and y from -20 to 100.
                // The triangle case lies inside that box and must not move it, while the far-off
                // values lie beyond it.
                for (GPath* p : {&one, &each}) {
                    p->moveTo(-1, 100);
                    p->lineTo(50, -20);
                    p->close();
                }
            }
            // The count is of points, not numbers: 18 values make 9 points.
            one.addContour(c.xy.data(), c.xy.size() / 2, c.closed);
            for (size_t i = 0; i < c.xy.size() / 2; ++i) {
                if (i == 0)
                    each.moveTo(c.xy[0], c.xy[1]);
                else
                    each.lineTo(c.xy[2 * i], c.xy[2 * i + 1]);
            }
            // Runs even when the case has no points, so a closed contour of nothing must match a
            // bare close(), on an empty path and after a finished contour.
            if (c.closed)
                each.close();
            expectSame(held(one), held(each),
                       std::string(c.what) + (after ? ", after a contour" : ""));
        }
    }
}

// A contour taken through the mapping in one step holds what mapping each
// point and adding the mapped contour gives, scaled and unscaled, alone and
// after another contour; a point mapped to no finite number refuses the
// contour and leaves the path as it was.
TEST(GPath, AMappedContourHoldsItsPointsMappedOneByOne) {
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* what;
        std::vector<GPoint> points;
        bool finite;
    } cases[] = {
        {"one point", {{3, 4}}, true},
        {"a triangle", {{0, 0}, {10, 0}, {5, 8}}, true},
        {"far off", {{2e12, -3e9}, {-4e15, 7}, {1, 1}}, true},
        {"negative zero", {{-0.0, 0.0}, {0.0, -0.0}, {-0.0, -0.0}}, true},
        {"bounds from the last point", {{1, 1}, {2, 2}, {-40, 90}}, true},
        {"not a number", {{1, 1}, {nan, 2}, {3, 3}}, false},
        {"infinite", {{1, 1}, {2, 2}, {3, -inf}}, false},
        {"zeros of both signs, the bounds' first",
         {{1, 1}, {0.0, -0.0}, {-0.0, 0.0}, {0.0, -0.0}, {-0.0, 0.0}, {3, 2}, {-0.0, 0.0}},
         true},
        {"zeros of both signs within a group of four",
         {{-1, 1}, {-1, 1}, {-1, 1}, {-1, 1}, {0.0, -0.0}, {-0.0, 0.0}, {-3, 3}, {-3, 3}, {-2, 2}},
         true},
        {"far off among nine",
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 2e9}, {1, 1}, {2, 2}, {3, 3}, {4, 4}},
         true},
        {"not a number last of nine",
         {{1, 2}, {3, 4}, {5, 6}, {7, 8}, {9, 1}, {1, 1}, {2, 2}, {3, 3}, {4, nan}},
         false},
        {"infinite among six", {{1, 2}, {3, 4}, {inf, 6}, {7, 8}, {9, 1}, {1, 1}}, false},
    };
    // The factors of 1e300 make finite input overflow: 2e12 times 1e300 is past the largest
    // double, about 1.8e308, so the far-off case is refused under that mapping though its points
    // are finite.
    const GPath::Mapping mappings[] = {{true, -180.5, -90.25, 2.2222222222222223, 3.3, 600},
                                       {true, 0, 0, -1e300, 1e300, 0},
                                       {false, 0, 0, 1, 1, 600},
                                       {false, 0, 0, 1, 1, 0}};
    for (const GPath::Mapping& m : mappings)
        for (bool after : {false, true})
            for (bool closed : {false, true})
                for (const Case& c : cases) {
                    GPath one, mapped;
                    if (after) {
                        for (GPath* p : {&one, &mapped}) {
                            p->moveTo(-1, 100);
                            p->lineTo(50, -20);
                            p->close();
                        }
                    }
                    // Taken after the optional first contour and before the call under test, so a
                    // refused contour is compared with the path it found, empty or not.
                    const Held before = held(one);
                    std::vector<double> xy;
                    bool finite = true;
                    for (const GPoint& p : c.points) {
                        const double x = m.scaled ? (p.x - m.e1) * m.sx : p.x;
                        // Flips y about the height: under the first mapping y = 4 gives 600 - (4 +
                        // 90.25) * 3.3 = 288.975, and unscaled 596. With a height of 0, y = 0.0
                        // gives 0 - 0.0 = 0.0, whereas a plain negation would give -0.0, which
                        // expectSame() tells apart. Results are compared exactly, so the order of
                        // operations matters.
                        const double y = m.scaled ? m.h - (p.y - m.e2) * m.sy : m.h - p.y;
                        // Judged on the mapped values, not the input, and once false it stays
                        // false for the contour.
                        finite = finite && std::isfinite(x) && std::isfinite(y);
                        xy.push_back(x);
                        xy.push_back(y);
                    }
                    if (finite)
                        mapped.addContour(xy.data(), xy.size() / 2, closed);
                    const std::string where = std::string(c.what) + (after ? ", after" : "") +
                                              (m.scaled ? ", scaled" : "");
                    // The call changes the path, so it has to come before held(one) below. EXPECT
                    // does not stop the test, so the contents are compared even when the returned
                    // value is wrong.
                    EXPECT_EQ(one.addMappedContour(c.points.data(), c.points.size(), m, closed),
                              finite)
                        << where;
                    expectSame(held(one), finite ? held(mapped) : before, where);
                }
}

// Cubics added in one step hold what curveTo one by one gives.
TEST(GPath, CubicsAddedInOneStepHoldWhatOneByOneGives) {
    const double nan = std::nan("");
    const std::vector<std::vector<double>> cases = {
        {1, 2, 3, 4, 5, 6},
        {1, 2, 3, 4, 5, 6, -7, 8, 9, -10, 11, 12, 0.0, -0.0, -0.0, 0.0, 2, 3},
        {1, 2, 3e9, 4, 5, 6, -7, nan, 9, -10, 11, 12},
    };
    // With no moveTo before them, the cubics have no starting point, and the bulk call must deal
    // with that just as the first curveTo does.
    for (bool first : {false, true})
        for (const std::vector<double>& xy : cases) {
            GPath one, each;
            if (!first)
                for (GPath* p : {&one, &each})
                    p->moveTo(-1, 0.5);
            one.curvesTo(xy.data(), xy.size() / 6);
            // Six numbers make a cubic, two control points and the end; 18 numbers give i = 0, 6
            // and 12, and the bound keeps all six reads inside the list.
            for (size_t i = 0; i + 6 <= xy.size(); i += 6)
                each.curveTo(xy[i], xy[i + 1], xy[i + 2], xy[i + 3], xy[i + 4], xy[i + 5]);
            expectSame(held(one), held(each), std::to_string(xy.size() / 6) + " cubics");
        }
}
