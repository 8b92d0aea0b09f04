#include "Between.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const double kPi = 3.14159265358979323846;
typedef std::vector<LE_Point> Line;

Line fine(Line path, double r1, double r2, bool reversed) {
    long n = static_cast<long>(path.size());
    Line out(Between::AngleSmootherFineRoom(n));
    std::vector<double> dist(path.size() + 1), tanHalf(path.size() + 1);
    long m = Between::AngleSmootherFine(n, path.data(), r1, r2, reversed, out.data(), dist.data(),
                                        tanHalf.data());
    EXPECT_LE(m, static_cast<long>(out.size()));
    out.resize(m);
    return out;
}

// A long leg along +x into the origin, then a long leg turned by deflection
// degrees (positive: to the left, counter-clockwise).
Line corner(double deflectionDeg, double leg = 100) {
    double a = deflectionDeg * kPi / 180;
    return Line{{-leg, 0}, {0, 0}, {leg * std::cos(a), leg * std::sin(a)}};
}

TEST(BetweenSmootherFine, StraightVertexWrittenTwiceWithoutArc) {
    Line out = fine(Line{{0, 0}, {5, 0}, {10, 0}, {20, 0}}, 2, 0.5, false);
    ASSERT_EQ(out.size(), 6u);
    const double want[] = {0, 5, 5, 10, 10, 20};
    for (size_t i = 0; i < out.size(); ++i) {
        EXPECT_NEAR(out[i].x, want[i], 1e-9) << i;
        EXPECT_NEAR(out[i].y, 0, 1e-9) << i;
    }
}

struct ArcCase {
    double deflection; // degrees, positive to the left
    bool reversed;
    double radius; // expected arc radius
    int arcPoints; // points between T1 and T2
};

TEST(BetweenSmootherFine, CornerSampledOnTangentArc) {
    const double h = 4, r1 = 2 * h, r2 = 0.5 * h;
    const ArcCase cases[] = {
        {100, false, r1, 6},                      // inner corner: towards the text on the left
        {-100, false, r2, 6},                     // the same corner turned away from the text
        {100, true, r2, 6},                       // reading against the vertex order swaps sides
        {-100, true, r1, 6},  {10, false, r1, 0}, // under 15 degrees: only the tangent points
        {45, false, r1, 3},                       // exactly three steps: 45 / 4 degrees each
        {170, false, r1, 11},
    };
    for (const ArcCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "deflection " << c.deflection << " reversed " << c.reversed);
        Line out = fine(corner(c.deflection), r1, r2, c.reversed);
        ASSERT_EQ(out.size(), static_cast<size_t>(c.arcPoints + 4));
        double delta = std::fabs(c.deflection) * kPi / 180;
        double d = c.radius / std::tan((kPi - delta) / 2);
        const LE_Point& T1 = out[1];
        const LE_Point& T2 = out[out.size() - 2];
        EXPECT_NEAR(T1.x, -d, 1e-9);
        EXPECT_NEAR(T1.y, 0, 1e-9);
        EXPECT_NEAR(std::hypot(T2.x, T2.y), d, 1e-9);
        // Centre of the arc: beside T1, on the side the path turns to.
        double side = c.deflection > 0 ? 1 : -1;
        LE_Point K{-d, side * c.radius};
        double step = delta / (c.arcPoints + 1);
        for (size_t i = 1; i + 1 < out.size(); ++i) {
            EXPECT_NEAR(std::hypot(out[i].x - K.x, out[i].y - K.y), c.radius, 1e-9) << i;
            if (i > 1) {
                double chord = std::hypot(out[i].x - out[i - 1].x, out[i].y - out[i - 1].y);
                EXPECT_NEAR(chord, 2 * c.radius * std::sin(step / 2), 1e-9) << i;
            }
        }
    }
}

TEST(BetweenSmootherCornerDistance, ShortLegLimitsTangentDistance) {
    // A right angle with legs of 3 and 50: R / tan(45 deg) = 10 exceeds the short leg.
    Line p{{-3, 0}, {0, 0}, {0, 50}};
    double dist[3], tanHalf[3];
    Between::AngleSmootherCornerDistance(3, p.data(), 10, 10, false, dist, tanHalf);
    EXPECT_NEAR(dist[1], 3, 1e-12);
    EXPECT_NEAR(tanHalf[1], 1, 1e-12);
    Line out = fine(p, 10, 10, false);
    // The arc starts at the neighbouring vertex, which stands for T1, and
    // runs on a circle of radius 3 about (-3, 3) to T2 = (0, 3).
    ASSERT_EQ(out.size(), 9u); // start (as T1), six 15-degree arc points, T2, end
    EXPECT_EQ(out[0].x, -3);
    for (size_t i = 1; i + 1 < out.size(); ++i)
        EXPECT_NEAR(std::hypot(out[i].x + 3, out[i].y - 3), 3, 1e-9) << i;
    EXPECT_NEAR(out[out.size() - 2].x, 0, 1e-9);
    EXPECT_NEAR(out[out.size() - 2].y, 3, 1e-9);
}

TEST(BetweenSmootherCornerDistance, OverlappingCornersShareSegmentWithOneRadius) {
    // Two left turns of 90 and 60 degrees joined by a segment of 10.
    double a = kPi / 2 + kPi / 3;
    Line p{{-100, 0}, {0, 0}, {0, 10}, {100 * std::cos(a), 10 + 100 * std::sin(a)}};
    std::vector<double> dist(4), tanHalf(4);
    Between::AngleSmootherCornerDistance(4, p.data(), 20, 20, false, dist.data(), tanHalf.data());
    EXPECT_NEAR(dist[1] + dist[2], 10, 1e-9);
    EXPECT_NEAR(dist[1] * tanHalf[1], dist[2] * tanHalf[2], 1e-9);
    EXPECT_NEAR(dist[1], 10 * tanHalf[2] / (tanHalf[1] + tanHalf[2]), 1e-9);
}

TEST(BetweenSmootherFine, ShortPaths) {
    EXPECT_EQ(fine(Line{{1, 2}}, 2, 0.5, false).size(), 1u);
    EXPECT_EQ(fine(Line{{1, 2}, {1, 2}}, 2, 0.5, false).size(), 1u);
    Line two = fine(Line{{1, 2}, {3, 4}}, 2, 0.5, false);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[1].x, 3);
}

TEST(BetweenSmootherFine, RepeatedVertexStaysInsideRoom) {
    // A zero-length leg has no direction; the smoother must neither write past
    // its room nor take an undefined step count.
    Line out = fine(Line{{0, 0}, {5, 0}, {5, 0}, {5, 5}, {0, 5}}, 2, 0.5, false);
    EXPECT_LE(out.size(), static_cast<size_t>(Between::AngleSmootherFineRoom(5)));
}

TEST(BetweenSmootherFine, RandomPathsStayWithinRoomAndNearPath) {
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> coord(0, 100);
    for (int trial = 0; trial < 200; ++trial) {
        Line p(3 + trial % 10);
        for (LE_Point& q : p)
            q = LE_Point{coord(rng), coord(rng)};
        Line out = fine(p, 4, 1, trial % 2 == 1);
        ASSERT_LE(out.size(),
                  static_cast<size_t>(Between::AngleSmootherFineRoom(static_cast<long>(p.size()))));
        EXPECT_DOUBLE_EQ(out.front().x, p.front().x);
        EXPECT_DOUBLE_EQ(out.back().x, p.back().x);
        EXPECT_DOUBLE_EQ(out.back().y, p.back().y);
    }
}

struct CoarseCase {
    const char* what;
    Line path;
    double r1, r2;
    Line want;
};

TEST(BetweenSmootherCoarse, Table) {
    const double s3 = std::sqrt(3.0);
    const CoarseCase cases[] = {
        {"straight path unchanged",
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}},
         2,
         0.5,
         {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {"sharp short inner bend moves onto the circle",
         {{0, 0}, {1, -1}, {2, 0}, {3, 0}},
         2,
         0.5,
         {{0, 0}, {1, s3 - 2}, {2, 0}, {3, 0}}},
        {"vertex inside the circle stays",
         {{0, 0}, {1, -0.1}, {2, 0}, {3, 0}},
         2,
         0.5,
         {{0, 0}, {1, -0.1}, {2, 0}, {3, 0}}},
        {"run ends further apart than 2R",
         {{0, 0}, {1, -1}, {2, 0}, {3, 0}},
         0.9,
         0.1,
         {{0, 0}, {1, -1}, {2, 0}, {3, 0}}},
        {"outer bend uses the small radius",
         {{0, 0}, {1, 1}, {2, 0}, {3, 0}},
         0.5,
         2,
         {{0, 0}, {1, 2 - s3}, {2, 0}, {3, 0}}},
        {"bend closing on its start stays",
         {{0, 0}, {1, -1}, {0, 0}},
         2,
         2,
         {{0, 0}, {1, -1}, {0, 0}}},
    };
    for (const CoarseCase& c : cases) {
        SCOPED_TRACE(c.what);
        Line p = c.path;
        Between::AngleSmootherCoarse(static_cast<long>(p.size()), p.data(), c.r1, c.r2, false);
        ASSERT_EQ(p.size(), c.want.size());
        for (size_t i = 0; i < p.size(); ++i) {
            EXPECT_NEAR(p[i].x, c.want[i].x, 1e-9) << i;
            EXPECT_NEAR(p[i].y, c.want[i].y, 1e-9) << i;
        }
    }
}

TEST(BetweenSmootherCoarse, ReversedSwapsSides) {
    // Read against the vertex order, the dip below the line is an outer bend.
    Line p{{0, 0}, {1, -1}, {2, 0}, {3, 0}};
    Between::AngleSmootherCoarse(4, p.data(), 0.5, 2, true);
    EXPECT_NEAR(p[1].y, std::sqrt(3.0) - 2, 1e-9);
}

TEST(BetweenSmootherCoarse, ZigzagEndsWithFiniteVertices) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> jitter(-1, 1);
    Line p(400);
    for (size_t i = 0; i < p.size(); ++i)
        p[i] = LE_Point{static_cast<double>(i) * 0.7, jitter(rng)};
    Between::AngleSmootherCoarse(static_cast<long>(p.size()), p.data(), 2, 0.5, false);
    for (const LE_Point& q : p) {
        EXPECT_TRUE(std::isfinite(q.x));
        EXPECT_TRUE(std::isfinite(q.y));
    }
    EXPECT_EQ(p.front().x, 0);
}

} // namespace
