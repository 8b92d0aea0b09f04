// The grid-size estimator: envelopes in, three proposed sizes out, for the
// histograms its rules are stated on.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "zellayergrid.h"

namespace {

ZE_ENVELOPE square(double size) {
    return ZE_ENVELOPE{10, 20, 10 + size, 20 + size / 2};
}

} // namespace

TEST(LayerGrid, ProposedSizesFollowTheHistogram) {
    struct Case {
        const char* what;
        double units;
        std::vector<double> sizes; // each an envelope of that size; 0 a point
        double want[3];
    } cases[] = {
        {"nothing applied", 1000, {}, {0, 0, 0}},
        {"points only: 1000 system units a cell", 1000, {0, 0}, {1, 0, 0}},
        {"points only: 333.3 rounded up to 340", 3, {0}, {340, 0, 0}},
        {"one size raised to 256 system units", 1000, {0.1}, {0.256, 0, 0}},
        {"sizes 1 to 10 in 1 unit a coordinate: raised to 256",
         1,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {256, 0, 0}},
        {"sizes 1 to 10: the last bin, rounded to 10",
         1000,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
         {10, 0, 0}},
        {"and one of 1000: the largest bin holds too much",
         1000,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1000},
         {1000, 0, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZE_LAYERGRID g = nullptr;
        ASSERT_EQ(ZES_LayerGrid_create(&g, k.units), 0);
        for (double s : k.sizes) {
            const ZE_ENVELOPE e = square(s);
            ASSERT_EQ(ZES_LayerGrid_apply_envelope(g, &e), 0);
        }
        double out[3] = {-1, -1, -1};
        ASSERT_EQ(ZES_LayerGrid_get_grid_sizes(g, &out[0], &out[1], &out[2]), 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], k.want[i], 1e-9) << i;
        ZES_LayerGrid_free(g);
    }
}

// Many small features and a large one: the upper levels serve the
// large ones, each at least three times the level below, whole multiples.
TEST(LayerGrid, FewLargeFeaturesGetUpperLevels) {
    ZE_LAYERGRID g = nullptr;
    ASSERT_EQ(ZES_LayerGrid_create(&g, 1000), 0);
    for (int i = 0; i < 20000; ++i) {
        const ZE_ENVELOPE e = square(1 + (i % 20) * 0.05); // 1 .. 1.95
        ASSERT_EQ(ZES_LayerGrid_apply_envelope(g, &e), 0);
    }
    const ZE_ENVELOPE big = square(500);
    ASSERT_EQ(ZES_LayerGrid_apply_envelope(g, &big), 0);
    double s[3] = {0, 0, 0};
    ASSERT_EQ(ZES_LayerGrid_get_grid_sizes(g, &s[0], &s[1], &s[2]), 0);
    EXPECT_GT(s[0], 1.5);
    EXPECT_LE(s[0], 2.0);
    // 500 is more than 81 times the first size: two upper levels.
    EXPECT_GT(s[2], 0);
    EXPECT_GE(s[1], 3 * s[0]);
    EXPECT_GE(s[2], 3 * s[1]);
    const double m2 = s[1] / s[0], m3 = s[2] / s[1];
    EXPECT_NEAR(m2, std::round(m2), 1e-9);
    EXPECT_NEAR(m3, std::round(m3), 1e-9);
    EXPECT_GE(s[2] * 1.001 * 3, 500 * 0.999); // about a third of the largest, or above
    ZES_LayerGrid_free(g);
}

TEST(LayerGrid, ARecordThatIsNotAnEstimatorIsRefused) {
    char junk[256] = {'x'};
    ZE_LAYERGRID bad = reinterpret_cast<ZE_LAYERGRID>(junk);
    const ZE_ENVELOPE e = square(1);
    double a = 0, b = 0, c = 0;
    EXPECT_EQ(ZES_LayerGrid_apply_envelope(bad, &e), ZE_LAYERGRID_NOT_INIT);
    EXPECT_EQ(ZES_LayerGrid_apply_envelope(nullptr, &e), ZE_LAYERGRID_NOT_INIT);
    EXPECT_EQ(ZES_LayerGrid_get_grid_sizes(bad, &a, &b, &c), ZE_LAYERGRID_NOT_INIT);
    EXPECT_EQ(ZES_LayerGrid_apply_shape(bad, nullptr), ZE_LAYERGRID_NOT_INIT);
    ZES_LayerGrid_free(bad); // ignored
    EXPECT_EQ(ZES_LayerGrid_create(nullptr, 1), -65);
    ZE_LAYERGRID g = nullptr;
    ASSERT_EQ(ZES_LayerGrid_create(&g, 1), 0);
    EXPECT_EQ(ZES_LayerGrid_apply_envelope(g, nullptr), -65);
    EXPECT_EQ(ZES_LayerGrid_get_grid_sizes(g, nullptr, &b, &c), -65);
    ZES_LayerGrid_free(g);
}

// Points alone have no size: the first grid size is the side of a square
// that holds one point on average over the box round them (a line of
// points shares out its length); points on one spot keep 1000 system units
// a cell. Whatever the units, a world of points gets cells of degrees.
TEST(LayerGrid, PointsAloneGetCellsOfTheirSpread) {
    struct Case {
        const char* what;
        double units;
        std::vector<ZE_ENVELOPE> points;
        double want;
    };
    std::vector<ZE_ENVELOPE> lattice, line, world;
    for (int i = 0; i < 100; ++i) {
        const double x = (i % 10) * 100.0, y = (i / 10) * 100.0;
        lattice.push_back({x, y, x, y});
    }
    for (int i = 0; i <= 10; ++i)
        line.push_back({i * 100.0, 5, i * 100.0, 5});
    for (int i = 0; i < 243; ++i) {
        const double x = -180 + (i * 37 % 243) * 360.0 / 242, y = -90 + i * 180.0 / 242;
        world.push_back({x, y, x, y});
    }
    const Case cases[] = {
        {"100 points over 900 x 900: cells of 90", 1000, lattice, 90},
        {"11 points along 1000: cells of 91 (rounded up)", 1000, line, 91},
        {"the same at a millionth of a millionth", 1e12, lattice, 90},
        {"243 points over the world: sqrt(64800 / 243) = 16.3, rounded up", 1e12, world, 17},
        {"one spot: 1000 system units", 1000, {{3, 4, 3, 4}, {3, 4, 3, 4}}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ZE_LAYERGRID g = nullptr;
        ASSERT_EQ(ZES_LayerGrid_create(&g, k.units), 0);
        for (const ZE_ENVELOPE& e : k.points)
            ASSERT_EQ(ZES_LayerGrid_apply_envelope(g, &e), 0);
        double out[3] = {-1, -1, -1};
        ASSERT_EQ(ZES_LayerGrid_get_grid_sizes(g, &out[0], &out[1], &out[2]), 0);
        EXPECT_NEAR(out[0], k.want, 1e-9 * k.want);
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(out[2], 0);
        ZES_LayerGrid_free(g);
    }
}
