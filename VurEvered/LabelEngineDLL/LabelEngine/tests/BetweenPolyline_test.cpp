/*
 * Runs the polyline routines of Between on small hand-worked lines and on random ones. Thin
 * helpers give a routine its output room, call it and cut the result to the returned point count,
 * so a table row needs just input and expected points. A shared comparison then checks count and
 * coordinates, with tolerance 0 where vertices must come back unchanged. Simplification is also
 * checked against a plain recursion kept here, which has to make the same choice at ties and at
 * the tolerance. The random generators have fixed seeds, so a failure can be repeated.
 */
#include "Between.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

#undef EXPECT_POINT_NEAR // one of these tests' files may define it before
#define EXPECT_POINT_NEAR(p, ex, ey, tol)                                                          \
    do {                                                                                           \
        EXPECT_NEAR((p).x, (ex), (tol)) << "x";                                                    \
        EXPECT_NEAR((p).y, (ey), (tol)) << "y";                                                    \
    } while (0)

typedef std::vector<LE_Point> Line;

// ASSERT_EQ leaves just this helper, not the calling test, so the coordinate loop can't index past
// the shorter line while later table rows still run. With tol 0 the coordinates must be equal.
void expectLine(const Line& got, const Line& want, double tol, const char* what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, tol) << what << " point " << i;
        EXPECT_NEAR(got[i].y, want[i].y, tol) << what << " point " << i;
    }
}

Line alpha(Line pts, double r, int mode) {
    // Mode 2 can return more points than it gets, because a cut vertex becomes two. The
    // three-point peak gives four points and fills the room of 3 + 3/2 = 4 completely.
    Line out(pts.size() + pts.size() / 2);
    std::vector<char> flags(pts.size());
    long n = Between::AlphaPoints(static_cast<long>(pts.size()), pts.data(), r, mode, out.data(),
                                  flags.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(BetweenPolyline, AlphaPointsTable) {
    const Line zigzag = {{0, 0}, {1, 0.5}, {2, 0}, {3, 0.5}, {4, 0}};
    const Line peak = {{0, 0}, {1, 0.5}, {2, 0}};
    // The circle of radius 1.5 through (0, 0) and (2, 0) has its centre at (1, -sqrt(1.25)). Its
    // top is at about 0.382, below the peak's 0.5.
    const double pulled = -std::sqrt(1.25) + 1.5; // peak moved onto the circle of radius 1.5
    struct Case {
        const char* what;
        Line pts;
        double r;
        int mode;
        // In mode 2 a bridged vertex gives way to the midpoints of its two segments: the peak (1,
        // 0.5) becomes (0.5, 0.25) and (1.5, 0.25). In the zigzag, neighbouring vertices share a
        // midpoint, so five points become six, not eight.
        Line want;
    } cases[] = {
        {"straight line",
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}},
         10,
         2,
         {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"straight line mode 1", {{0, 0}, {1, 0}, {2, 0}}, 10, 1, {{0, 0}, {1, 0}, {2, 0}}},
        {"peaks removed on side 1", zigzag, 5, 1, {{0, 0}, {2, 0}, {4, 0}}},
        {"valleys removed on side 0", zigzag, 5, 0, {{0, 0}, {1, 0.5}, {3, 0.5}, {4, 0}}},
        {"peak pulled onto the circle", peak, 1.5, 1, {{0, 0}, {1, pulled}, {2, 0}}},
        {"peak bridged in mode 2", peak, 5, 2, {{0, 0}, {0.5, 0.25}, {1.5, 0.25}, {2, 0}}},
        {"zigzag bridged in mode 2",
         zigzag,
         5,
         2,
         {{0, 0}, {0.5, 0.25}, {1.5, 0.25}, {2.5, 0.25}, {3.5, 0.25}, {4, 0}}},
        {"wide turn untouched", {{0, 0}, {10, 1}, {20, 0}}, 1, 1, {{0, 0}, {10, 1}, {20, 0}}},
        {"two points", {{0, 0}, {1, 1}}, 1, 2, {{0, 0}, {1, 1}}},
    };
    for (const Case& c : cases)
        expectLine(alpha(c.pts, c.r, c.mode), c.want, 1e-12, c.what);
}

TEST(BetweenPolyline, AlphaPointsStaysWithinItsOutputRoom) {
    // Random wiggly lines in mode 2 with an output array of exactly n + n/2.
    std::mt19937 rng(5);
    // Scaled by 0.3 this shifts x by at most 0.3, so neighbouring x values stay at least about 0.4
    // apart and the line runs on to the right. The y values use the full range.
    std::uniform_real_distribution<double> d(-1, 1);
    for (int trial = 0; trial < 300; ++trial) {
        size_t n = 2 + rng() % 60;
        Line pts(n);
        for (size_t i = 0; i < n; ++i)
            pts[i] = LE_Point{static_cast<double>(i) + 0.3 * d(rng), d(rng)};
        for (int mode = 0; mode < 3; ++mode) {
            Line out = alpha(pts, 0.5 + (trial % 5), mode);
            ASSERT_LE(out.size(), n + n / 2);
            // Must come before front() and back(), which are undefined on an empty vector.
            ASSERT_GE(out.size(), 2u);
            EXPECT_EQ(out.front().x, pts.front().x); // the ends never move
            EXPECT_EQ(out.back().x, pts.back().x);
        }
    }
}

Line offset(const Line& pts, double d, bool right) {
    // Room for two end points and up to three points per inner vertex: 3(n - 2) + 2 = 3n - 4. The
    // bevelled corner uses it fully, with 5 points from 3. Pass at least two points, since the
    // unsigned subtraction wraps for one.
    Line out(3 * pts.size() - 4 > pts.size() ? 3 * pts.size() - 4 : pts.size());
    long n = Between::OffsetLines(static_cast<long>(pts.size()), pts.data(), d, right, out.data());
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(BetweenPolyline, OffsetLinesTable) {
    // The bevel's middle point lies 0.1 from the corner (1, 0) at 45 degrees, so both its
    // coordinates differ from the corner's by 0.1 / sqrt(2).
    const double k = 0.1 / std::sqrt(2.0);
    const Line corner = {{0, 0}, {1, 0}, {1, 1}}; // a left turn
    struct Case {
        const char* what;
        Line pts;
        double d;
        bool right;
        Line want;
    } cases[] = {
        {"two points left", {{0, 0}, {2, 0}}, 0.5, false, {{0, 0.5}, {2, 0.5}}},
        {"two points right", {{0, 0}, {2, 0}}, 0.5, true, {{0, -0.5}, {2, -0.5}}},
        {"collinear", {{0, 0}, {1, 0}, {2, 0}}, 0.1, false, {{0, 0.1}, {1, 0.1}, {2, 0.1}}},
        {"turn towards the offset side", corner, 0.1, false, {{0, 0.1}, {0.9, 0.1}, {0.9, 1}}},
        {"turn away from the offset side: bevel",
         corner,
         0.1,
         true,
         {{0, -0.1}, {1, -0.1}, {1 + k, -k}, {1.1, 0}, {1.1, 1}}},
        {"gentle turn away: mitre",
         {{0, 0}, {10, 0}, {20, 1}},
         1,
         true,
         {{0, -1},
          {10 + std::tan(std::atan(0.1) / 2), -1},
          {20 + 0.1 / std::sqrt(1.01), 1 - 1 / std::sqrt(1.01)}}},
        {"line turning back on the inner side",
         {{0, 0}, {1, 0}, {0, 0}},
         0.1,
         false,
         {{0, 0.1}, {1, 0}, {0, -0.1}}},
        {"line turning back on the outer side",
         {{0, 0}, {1, 0}, {0, 0}},
         0.1,
         true,
         {{0, -0.1}, {1, -0.1}, {1.1, 0}, {1, 0.1}, {0, 0.1}}},
    };
    for (const Case& c : cases)
        expectLine(offset(c.pts, c.d, c.right), c.want, 1e-12, c.what);
    LE_Point one{0, 0};
    // Called directly because the helper's room formula needs two points or more. One point has no
    // direction to offset from, and the result is 0 points.
    EXPECT_EQ(Between::OffsetLines(1, &one, 1, false, nullptr), 0);
}

TEST(BetweenPolyline, OffsetLinesOfARandomLineKeepsItsDistance) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> d(0.2, 1.0);
    Line pts;
    double x = 0;
    for (int i = 0; i < 200; ++i) {
        // x grows by at least 0.2 per step, so the line can't cross itself and no far part of it
        // comes near an offset point.
        x += d(rng);
        pts.push_back(LE_Point{x, std::sin(x) * 3});
    }
    for (bool right : {false, true}) {
        Line out = offset(pts, 0.05, right);
        ASSERT_GE(out.size(), pts.size());
        ASSERT_LE(out.size(), 3 * pts.size() - 4);
        // Every point lies at least (about) d from the line, and within the
        // mitre limit of it.
        for (const LE_Point& p : out) {
            double best = 1e300;
            for (size_t i = 0; i + 1 < pts.size(); ++i)
                best = std::min(best, Between::Distance(pts[i], pts[i + 1], p, true));
            EXPECT_GT(best, 0.05 * 0.99);
            // A mitred outer corner lies farther from its vertex than d, by 1 / cos(half the
            // turn). With d = 0.05 the accepted distances run from 0.0495 to 0.075.
            EXPECT_LT(best, 0.05 * 1.5);
        }
    }
}

// Reference simplification written plainly.
void refDP(const Line& p, size_t lo, size_t hi, double tol2, std::vector<bool>& keep) {
    // Marks the inner vertices to keep between lo and hi. The caller must mark the two ends
    // itself.
    if (hi <= lo + 1)
        return;
    // Starting at the squared tolerance and comparing with a strict > drops a vertex exactly at
    // the tolerance and lets the first of equal vertices win.
    double best = tol2;
    // 0 can stand for "none found" because i starts at lo + 1, which is at least 1.
    size_t m = 0;
    for (size_t i = lo + 1; i < hi; ++i) {
        PointLine pl;
        Between::PointLineFun(p[i], p[lo], p[hi], &pl);
        double v = std::fabs(pl.dist2);
        // When the foot falls outside the chord, the distance to the nearer end counts. Otherwise
        // a vertex on the chord's extension would measure 0 and be lost.
        if (pl.t < 0)
            v = Between::pointDist2(p[i], p[lo]);
        else if (pl.t > 1)
            v = Between::pointDist2(p[i], p[hi]);
        if (v > best) {
            best = v;
            m = i;
        }
    }
    if (!m)
        return;
    keep[m] = true;
    refDP(p, lo, m, tol2, keep);
    refDP(p, m, hi, tol2, keep);
}

Line simplify(Line pts, double tol) {
    // With a null output the kept points replace the input from its start. The line is taken by
    // value, so the caller's copy survives.
    long n = Between::DouglasPoiker(static_cast<long>(pts.size()), pts.data(), tol, nullptr);
    pts.resize(static_cast<size_t>(n));
    return pts;
}

// In the tolerance 0 row, (3, 1) is farthest from the whole chord and stays. Against (0, 0)-(3,
// 1), (2, 0) is farther than (1, 0) and stays. Then (1, 0) lies on its chord at distance 0 and
// goes. In the row beyond the chord's end, (5, 0) is 3 from (2, 0), more than 2.5.
TEST(BetweenPolyline, DouglasPoikerTable) {
    struct Case {
        const char* what;
        Line pts;
        double tol;
        Line want;
    } cases[] = {
        {"tolerance 0 drops vertices exactly on their chord",
         {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {4, 0}},
         0,
         {{0, 0}, {2, 0}, {3, 1}, {4, 0}}},
        {"huge tolerance keeps the ends", {{0, 0}, {1, 5}, {2, -5}, {3, 0}}, 1e9, {{0, 0}, {3, 0}}},
        {"vertex exactly at the tolerance is dropped",
         {{0, 0}, {1, 1}, {2, 0}},
         1,
         {{0, 0}, {2, 0}}},
        {"vertex just beyond the tolerance stays",
         {{0, 0}, {1, 1}, {2, 0}},
         0.999,
         {{0, 0}, {1, 1}, {2, 0}}},
        {"NaN vertices are dropped",
         {{0, 0}, {TheNaN, 0}, {1, 3}, {2, 0}},
         0.5,
         {{0, 0}, {1, 3}, {2, 0}}},
        {"beyond the chord's end measured to that end",
         {{0, 0}, {5, 0}, {2, 0}},
         2.5,
         {{0, 0}, {5, 0}, {2, 0}}},
        {"two points", {{0, 0}, {1, 1}}, 1, {{0, 0}, {1, 1}}},
        {"one point", {{3, 3}}, 1, {{3, 3}}},
    };
    for (const Case& c : cases)
        expectLine(simplify(c.pts, c.tol), c.want, 0, c.what);
    EXPECT_EQ(Between::DouglasPoiker(0, nullptr, 1, nullptr), 0);
}

TEST(BetweenPolyline, DouglasPoikerOutputArrays) {
    const Line pts = {{0, 0}, {1, 2}, {2, 0}, {3, 2}, {4, 0}};
    Line in = pts, out(pts.size());
    long n = Between::DouglasPoiker(5, in.data(), 0.5, out.data());
    EXPECT_EQ(n, 5);
    expectLine(in, pts, 0, "input untouched with a separate output");
    out.resize(static_cast<size_t>(n));
    expectLine(out, pts, 0, "separate output");
    // The input may also be the output. The earlier call left it intact, so this one starts from
    // the same five points.
    n = Between::DouglasPoiker(5, in.data(), 10, in.data());
    EXPECT_EQ(n, 2);
}

TEST(BetweenPolyline, DouglasPoikerMatchesAPlainRecursion) {
    std::mt19937 rng(21);
    std::normal_distribution<double> step(0, 1);
    for (int trial = 0; trial < 20; ++trial) {
        // The first trial is far longer than the others, which have 50 to 3049 points.
        Line pts(trial == 0 ? 200000 : 50 + rng() % 3000);
        double x = 0, y = 0;
        for (LE_Point& p : pts) {
            x += step(rng);
            y += step(rng);
            p = LE_Point{x, y};
        }
        double tol = 0.5 + trial;
        std::vector<bool> keep(pts.size(), false);
        keep.front() = keep.back() = true;
        // The reference compares squared distances, hence tol * tol.
        refDP(pts, 0, pts.size() - 1, tol * tol, keep);
        Line want;
        for (size_t i = 0; i < pts.size(); ++i)
            if (keep[i])
                want.push_back(pts[i]);
        expectLine(simplify(pts, tol), want, 0, "random walk");
    }
}

TEST(BetweenPolyline, MaxLineDist) {
    Line pts = {{0, 0}, {1, 2}, {2, -3}, {3, 3}, {4, 0}};
    double sides[2];
    LE_Point* m = Between::maxLineDist(&pts[0], &pts[4], 0, sides);
    EXPECT_EQ(m, &pts[2]);           // 3 ties with 3: the earlier vertex wins
    EXPECT_NEAR(sides[0], 3, 1e-12); // left of the chord
    EXPECT_NEAR(sides[1], 3, 1e-12); // right
    // The greatest distance is 3 and its square 9, so the bound is reached but not exceeded.
    EXPECT_EQ(Between::maxLineDist(&pts[0], &pts[4], 9, nullptr), nullptr); // not strictly farther
    EXPECT_EQ(Between::maxLineDist(&pts[0], &pts[1], 0, sides), nullptr);   // no inner vertex
    // The first call left 3 in both entries, so these zeros show that sides is written even when
    // the result is null.
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[1], 0);

    // Zero-length chord: distances to that point; sides stay 0.
    Line loop = {{1, 1}, {4, 5}, {1, 2}, {1, 1}};
    m = Between::maxLineDist(&loop[0], &loop[3], 0, sides);
    // (4, 5) is 5 from (1, 1), while (1, 2) is 1 away.
    EXPECT_EQ(m, &loop[1]);
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[1], 0);

    // Side maxima use the line even where the foot lies beyond the chord.
    Line beyond = {{0, 0}, {6, 1}, {4, 0}};
    m = Between::maxLineDist(&beyond[0], &beyond[2], 0, sides);
    EXPECT_EQ(m, &beyond[1]);
    // (6, 1) is sqrt(5) from the chord's end but 1 from the line through it, and the side maximum
    // takes the 1.
    EXPECT_NEAR(sides[0], 1, 1e-12);
    EXPECT_EQ(sides[1], 0);
}

TEST(BetweenPolyline, Lengths) {
    const Line pts = {{0, 0}, {3, 0}, {3, 4}, {0, 4}};
    struct Case {
        // A position is a segment index plus a fraction of that segment. From 0.25 to 0.75 of
        // segment 1, which is 4 long, gives 2. Fraction 1 on segment 2 reaches the last vertex.
        long i0;
        double f0;
        long i1;
        double f1;
        double len;
    } cases[] = {
        {0, 0.5, 2, 0, 5.5}, // half of segment 0 plus segment 1
        {0, 0, 2, 0.5, 8.5}, {0, 0, 2, 1, 10}, {1, 0.25, 1, 0.75, 2},
        {0, 0, 1, 0, 3},     {2, 0, 2, 1, 3},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Between::PathLength(pts.data(), c.i0, c.f0, c.i1, c.f1), c.len, 1e-12)
            << c.i0 << " " << c.f0 << " " << c.i1 << " " << c.f1;

    double cum[4];
    // The array needs one entry per vertex. It starts at 0, and its last entry equals the returned
    // total.
    EXPECT_NEAR(Between::CumulativeDistances(4, pts.data(), cum), 10, 1e-12);
    const double want[4] = {0, 3, 7, 10};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(cum[i], want[i], 1e-12);
    EXPECT_EQ(Between::CumulativeDistances(0, pts.data(), cum), 0);
}

TEST(BetweenPolyline, AverageAscent) {
    const double sizes[] = {7, 5, 1, 6, 3, 1, 8, 4, 2};        // ascents 5, 3, 4
    // Both 3s match the smaller ascent of a neighbouring pair, (5, 3) and (3, 4). The divisor is
    // the number of pairs, 2.
    EXPECT_NEAR(Between::AverageAscent(3, sizes), 3.0, 1e-12); // (0 + 3 + 3) / 2
    // One character has no neighbour, so the result is 0 instead of a division by zero.
    EXPECT_EQ(Between::AverageAscent(1, sizes), 0);
    EXPECT_EQ(Between::AverageAscent(0, nullptr), 0);
}

} // namespace

#undef EXPECT_POINT_NEAR
