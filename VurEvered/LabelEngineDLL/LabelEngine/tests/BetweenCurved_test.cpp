#include "Between.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
typedef std::vector<LE_Point> Line;

double dist(const LE_Point& a, const LE_Point& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

// Distance from p to the polyline.
double distToPath(const Line& path, const LE_Point& p) {
    double best = 1e300;
    for (size_t i = 1; i < path.size(); ++i)
        best = std::fmin(best, Between::Distance(path[i - 1], path[i], p, true));
    return best;
}

struct Placed {
    double rc;
    Line chords, boxes;
};

Placed place(Line& path, bool reversed, long segment, double fraction, std::vector<double> sizes) {
    long count = static_cast<long>(sizes.size() / 3);
    Placed p;
    p.chords.resize(2 * count);
    p.boxes.resize(4 * count);
    p.rc = Between::PlaceCurvedCharacters(static_cast<long>(path.size()), path.data(), reversed,
                                          segment, fraction, count, sizes.data(), 0,
                                          p.chords.data(), p.boxes.data());
    return p;
}

TEST(BetweenCurvedCharacters, StraightPathChordsEndToEnd) {
    Line path{{0, 0}, {10, 0}, {30, 0}};
    Line before = path;
    Placed p = place(path, false, 0, 0, {3, 2, 1, 4, 2, 1, 5, 2, 1, 6, 2, 1});
    EXPECT_EQ(p.rc, 0);
    const double ends[] = {0, 3, 7, 12, 18};
    for (int k = 0; k < 4; ++k) {
        EXPECT_NEAR(p.chords[2 * k].x, ends[k], 1e-9) << k;
        EXPECT_NEAR(p.chords[2 * k + 1].x, ends[k + 1], 1e-9) << k;
        EXPECT_NEAR(p.chords[2 * k].y, 0, 1e-9) << k;
    }
    for (size_t i = 0; i < path.size(); ++i) {
        EXPECT_EQ(path[i].x, before[i].x) << "path restored";
        EXPECT_EQ(path[i].y, before[i].y);
    }
}

TEST(BetweenCurvedCharacters, PastTheEndContinuesAlongLastSegment) {
    Line path{{0, 0}, {3, 4}, {6, 8}};
    Placed p = place(path, false, 1, 0.5, {5, 1, 1, 5, 1, 1});
    EXPECT_EQ(p.rc, 0);
    EXPECT_NEAR(p.chords[3].x, 4.5 + 6, 1e-9);
    EXPECT_NEAR(p.chords[3].y, 6 + 8, 1e-9);
}

TEST(BetweenCurvedCharacters, FractionOneStartsAtNextVertex) {
    Line path{{0, 0}, {10, 0}, {20, 0}};
    Placed fwd = place(path, false, 0, 1.0, {2, 1, 1});
    EXPECT_NEAR(fwd.chords[0].x, 10, 1e-12);
    EXPECT_NEAR(fwd.chords[1].x, 12, 1e-12);
    // Read backwards: the start is vertex segment + 1 and the text runs to x = 0.
    Placed rev = place(path, true, 0, 1.0, {2, 1, 1});
    EXPECT_NEAR(rev.chords[0].x, 10, 1e-12);
    EXPECT_NEAR(rev.chords[1].x, 8, 1e-12);
    // On the last segment the text starts at the last vertex and goes on straight.
    Placed last = place(path, false, 1, 1.0, {2, 1, 1});
    EXPECT_EQ(last.rc, 0);
    EXPECT_NEAR(last.chords[0].x, 20, 1e-12);
    EXPECT_NEAR(last.chords[1].x, 22, 1e-12);
}

TEST(BetweenCurvedCharacters, LeftBendMeetsPreviousCorner) {
    // Left turn of 60 degrees at (10, 0); the second character starts past it.
    double a = M_PI / 3;
    Line path{{0, 0}, {10, 0}, {10 + 20 * std::cos(a), 20 * std::sin(a)}};
    struct Case {
        double a1, a2, want; // ascents and the expected corner offset
    } cases[] = {{3, 2, 2}, {1.5, 4, 1.5}, {0, 4, 0}, {4, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "ascents " << c.a1 << " " << c.a2);
        Placed p = place(path, false, 0, 0.6, {4, c.a1, 1, 5, c.a2, 1});
        ASSERT_EQ(p.rc, 0);
        const LE_Point& S = p.chords[1]; // end of the first character
        const LE_Point& T = p.chords[2];
        const LE_Point& E = p.chords[3];
        EXPECT_NEAR(dist(T, E), 5, 1e-9);
        EXPECT_NEAR(distToPath(path, E), 0, 1e-9);
        if (c.want == 0) {
            EXPECT_NEAR(dist(T, S), 0, 1e-12) << "no adjustment";
        } else {
            // The previous glyph's top-right corner lies at height g above S
            // and at right angles to the new chord at T.
            LE_Point Sp{S.x, S.y + c.want};
            EXPECT_NEAR(dist(T, Sp), c.want, 1e-9);
            EXPECT_NEAR((Sp.x - T.x) * (E.x - T.x) + (Sp.y - T.y) * (E.y - T.y), 0, 1e-9);
        }
    }
}

TEST(BetweenCurvedCharacters, RightBendWithoutDescentIsNotAdjusted) {
    double a = -M_PI / 3;
    Line path{{0, 0}, {10, 0}, {10 + 20 * std::cos(a), 20 * std::sin(a)}};
    Placed p = place(path, false, 0, 0.6, {4, 2, 0, 5, 2, 1});
    EXPECT_NEAR(dist(p.chords[1], p.chords[2]), 0, 1e-12);
    Placed q = place(path, false, 0, 0.6, {4, 2, 1, 5, 2, 1});
    EXPECT_GT(dist(q.chords[1], q.chords[2]), 0.1);
}

TEST(BetweenCurvedCharacters, BoxesFollowABentLine) {
    // A quarter circle of radius 50 sampled every 3 degrees, turning left.
    Line path;
    for (int d = 0; d <= 90; d += 3)
        path.push_back(LE_Point{50 * std::sin(d * M_PI / 180), 50 - 50 * std::cos(d * M_PI / 180)});
    std::vector<double> sizes;
    for (int k = 0; k < 12; ++k) {
        sizes.push_back(4 + (k % 3)); // width
        sizes.push_back(6);           // ascent
        sizes.push_back(2);           // descent
    }
    Placed p = place(path, false, 2, 0.25, sizes);
    ASSERT_EQ(p.rc, 0);
    for (int k = 0; k < 12; ++k) {
        const LE_Point& s = p.chords[2 * k];
        const LE_Point& e = p.chords[2 * k + 1];
        LE_Point mid{0.5 * (s.x + e.x), 0.5 * (s.y + e.y)};
        EXPECT_LT(distToPath(path, mid), 0.3) << k;
        // Direction of the chord against the path's tangent at the midpoint.
        double phi = std::atan2(mid.x, 50 - mid.y);
        double chordAngle = std::atan2(e.y - s.y, e.x - s.x);
        EXPECT_NEAR(chordAngle, phi, 0.12) << k;
        // The box stands on the text side (left, towards the centre).
        const LE_Point* b = &p.boxes[4 * k];
        LE_Point top{0.5 * (b[2].x + b[3].x), 0.5 * (b[2].y + b[3].y)};
        EXPECT_LT(dist(top, LE_Point{0, 50}), 50 - 5) << k;
        EXPECT_NEAR(dist(b[0], b[3]), 8, 1e-9) << k;
    }
}

TEST(BetweenCurvedCharacters, BadArgumentsReported) {
    Line path{{0, 0}, {10, 0}};
    double sizes[3] = {1, 1, 1};
    LE_Point chords[2];
    EXPECT_TRUE(std::isnan(
        Between::PlaceCurvedCharacters(2, path.data(), false, 1, 0, 1, sizes, 0, chords, nullptr)));
    EXPECT_TRUE(std::isnan(Between::PlaceCurvedCharacters(2, path.data(), false, -1, 0, 1, sizes, 0,
                                                          chords, nullptr)));
    EXPECT_TRUE(std::isnan(
        Between::PlaceCurvedCharacters(1, path.data(), false, 0, 0, 1, sizes, 0, chords, nullptr)));
}

Line rects(Line path, bool reversed, double width) {
    Line out(4 * (path.size() - 1));
    long k = Between::CurveObstacleRects(static_cast<long>(path.size()), path.data(), reversed,
                                         width, out.data());
    EXPECT_EQ(k, static_cast<long>(path.size()) - 1);
    return out;
}

void expectPoint(const LE_Point& p, double x, double y, const char* what) {
    EXPECT_NEAR(p.x, x, 1e-9) << what;
    EXPECT_NEAR(p.y, y, 1e-9) << what;
}

TEST(BetweenCurvedRects, StraightPathPlainRectangles) {
    Line r = rects(Line{{0, 0}, {4, 0}, {10, 0}}, false, 2);
    expectPoint(r[0], 0, 0, "0.0");
    expectPoint(r[1], 4, 0, "0.1");
    expectPoint(r[2], 4, 2, "0.2");
    expectPoint(r[3], 0, 2, "0.3");
    expectPoint(r[4], 4, 0, "1.0");
    expectPoint(r[5], 10, 0, "1.1");
    expectPoint(r[6], 10, 2, "1.2");
    expectPoint(r[7], 4, 2, "1.3");
    // Reversed: the band lies below and corner 0 is at the reading start.
    Line q = rects(Line{{0, 0}, {4, 0}}, true, 2);
    expectPoint(q[0], 4, 0, "r0");
    expectPoint(q[1], 0, 0, "r1");
    expectPoint(q[2], 0, -2, "r2");
    expectPoint(q[3], 4, -2, "r3");
}

TEST(BetweenCurvedRects, OuterCornerMitre) {
    // Turning right by 30 degrees: the text side (left) is the outer side.
    double a = -M_PI / 6;
    Line r = rects(Line{{-10, 0}, {0, 0}, {10 * std::cos(a), 10 * std::sin(a)}}, false, 1);
    // Both far edges end in the mitre point on the bisector at 1 / cos(15 deg).
    double m = 1 / std::cos(M_PI / 12);
    LE_Point M{-m * std::sin(-M_PI / 12), m * std::cos(-M_PI / 12)};
    expectPoint(r[2], M.x, M.y, "far end of first");
    expectPoint(r[7], M.x, M.y, "far start of second");
}

TEST(BetweenCurvedRects, SharpOuterTurnMovesFarCorners) {
    // Right turn of 120 degrees.
    double a = -2 * M_PI / 3;
    LE_Point B{10 * std::cos(a), 10 * std::sin(a)};
    Line r = rects(Line{{-10, 0}, {0, 0}, B}, false, 1);
    // The first far corner is where the second far line crosses the first
    // base line, moved out by the band width.
    EXPECT_NEAR(r[2].y, 1, 1e-9);
    EXPECT_NEAR(Between::Distance(LE_Point{0, 0}, B, LE_Point{r[2].x, 0}, false), 1, 1e-9);
    // The second far start is where the first far line (y = 1) crosses the
    // second base line, moved out by the band width.
    LE_Point X1{r[7].x - (r[6].x - r[5].x), r[7].y - (r[6].y - r[5].y)};
    EXPECT_NEAR(X1.y, 1, 1e-9);
    EXPECT_NEAR(Between::Distance(LE_Point{0, 0}, B, X1, false), 0, 1e-9);
}

TEST(BetweenCurvedRects, InnerCorners) {
    // Left turn of 30 degrees: inner, rectangles unchanged.
    double a = M_PI / 6;
    Line r = rects(Line{{-10, 0}, {0, 0}, {10 * std::cos(a), 10 * std::sin(a)}}, false, 1);
    expectPoint(r[2], 0, 1, "unchanged far end");
    // Left turn of 150 degrees: the far edge of the first is cut at the second's base line.
    double b = 5 * M_PI / 6;
    LE_Point B{10 * std::cos(b), 10 * std::sin(b)};
    Line q = rects(Line{{-10, 0}, {0, 0}, B}, false, 1);
    EXPECT_NEAR(q[2].y, 1, 1e-9);
    EXPECT_NEAR(Between::Distance(LE_Point{0, 0}, B, q[2], false), 0, 1e-9);
    EXPECT_LT(q[2].x, 0);
}

TEST(BetweenCurvedRects, ProjectionClampedToOwnSegment) {
    Line path{{0, 0}, {10, 0}, {20, 0}};
    double cum[3] = {0, 10, 20};
    Line r = rects(path, false, 2);
    struct Case {
        double from, to, want0, want1;
    } cases[] = {{2, 5, 12, 15}, {-3, 4, 10, 14}, {6, 30, 16, 20}, {std::nan(""), 3, 10, 13}};
    for (const Case& c : cases) {
        double range[2] = {c.from, c.to}, out[2];
        Between::ProjectRectIntervalToBaseLine(path.data(), false, 1, &r[4], cum, range, out);
        EXPECT_NEAR(out[0], c.want0, 1e-12) << c.from;
        EXPECT_NEAR(out[1], c.want1, 1e-12) << c.from;
    }
    // Reversed: measured from the segment's far vertex, and still start <= end.
    Line q = rects(path, true, 2);
    double range[2] = {2, 5}, out[2];
    Between::ProjectRectIntervalToBaseLine(path.data(), true, 1, &q[4], cum, range, out);
    EXPECT_NEAR(out[0], 15, 1e-12);
    EXPECT_NEAR(out[1], 18, 1e-12);
}

} // namespace
