/*
 * Checks a seeded random number generator against values the tests work out for themselves. Where
 * a result depends on draws, a second generator with the same seed replays them through
 * RandomUniform and the expected value is built from those, so a change in the number or order of
 * draws shows up as a mismatch. Long loops check ranges and means, and the last test reads the
 * bits of two global constants.
 */
#include "RandomGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <vector>

#include "LE_Point.h"

namespace {

// Products with F are taken in uint32_t and wrap modulo 2^32. F is odd, so an odd state stays odd
// and cannot become zero.
const uint32_t F = 0x278DDE6Du;

TEST(RandomGenerator, SeedOneFollowsTheMultiplicativeSequence) {
    RandomGenerator g(1);
    // 5 after seeding, one draw thrown away.
    EXPECT_EQ(g.state(), uint32_t(5u * F));
    double u = g.RandomUniform(0, 1);
    uint32_t s = 5u * F * F;
    EXPECT_EQ(g.state(), s);
    // The factor is 2^-32, so a state of 2^31 would give 0.5. Scaling by a power of two loses no
    // bits, hence the exact comparison.
    EXPECT_EQ(u, s * 2.3283064365386963e-10);
    // The next few states continue the same product.
    for (int i = 0; i < 5; ++i) {
        s *= F;
        EXPECT_EQ(g.RandomUniform(0, 1), s * 2.3283064365386963e-10);
    }
}

TEST(RandomGenerator, SameSeedSameSequenceAndCopiesContinueIndependently) {
    RandomGenerator a(1234), b(1234);
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(a.RandomUniform(0, 1), b.RandomUniform(0, 1));
    // The copy is taken after 100 draws, so a, b and c must all return the same 101st value.
    // Sharing state with a would make c return the 102nd.
    RandomGenerator c(a);
    double x = a.RandomUniform(0, 1);
    EXPECT_EQ(c.RandomUniform(0, 1), x);
    EXPECT_EQ(b.RandomUniform(0, 1), x);
}

TEST(RandomGenerator, UniformStaysInItsRangeAndIsNeverZero) {
    RandomGenerator g(7);
    for (int i = 0; i < 100000; ++i) {
        double v = g.RandomUniform(2, 4);
        ASSERT_GE(v, 2.0);
        ASSERT_LT(v, 4.0);
        double u = g.RandomUniform(0, 1);
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
    }
}

TEST(RandomGenerator, PoissonAndNormalFollowTheirFormulas) {
    RandomGenerator g(3), h(3);
    double p = g.RandomPoisson(5, 1);
    double u = h.RandomUniform(0, 1);
    EXPECT_DOUBLE_EQ(p, 1 + 4 * -std::log(u));

    double n = g.RandomNormal(10, 2);
    // The Poisson value used one draw and the normal one uses two. Declarators are evaluated left
    // to right, so u1 goes under the logarithm and u2 under the cosine.
    double u1 = h.RandomUniform(0, 1), u2 = h.RandomUniform(0, 1);
    EXPECT_DOUBLE_EQ(n, 10 + 2 * std::sqrt(-2 * std::log(u1)) * std::cos(6.283185307179586 * u2));

    // Means over many draws.
    RandomGenerator m(11);
    double sumP = 0, sumN = 0;
    const int N = 200000;
    for (int i = 0; i < N; ++i) {
        sumP += m.RandomPoisson(3, 1);
        sumN += m.RandomNormal(-2, 1);
    }
    EXPECT_NEAR(sumP / N, 3.0, 0.03);
    EXPECT_NEAR(sumN / N, -2.0, 0.02);
}

TEST(RandomGenerator, PoissonWithMinimumAtTheMeanIsAProgrammingError) {
#ifdef NDEBUG
    RandomGenerator g(1);
    // Mean minus minimum is 0 here, so the draw is multiplied away and the minimum itself remains.
    EXPECT_EQ(g.RandomPoisson(1, 1), 1.0);
#else
    EXPECT_DEATH(
        {
            RandomGenerator g(1);
            g.RandomPoisson(1, 1);
        },
        "minimum");
#endif
}

TEST(RandomGenerator, FindRandomIndexTakesTheFirstEntryNotBelowTheDraw) {
    const double table[2] = {0.5, 1.0};
    RandomGenerator g(99), h(99);
    for (int i = 0; i < 1000; ++i) {
        double u = h.RandomUniform(0, 1);
        EXPECT_EQ(g.FindRandomIndex(table, 2), u <= 0.5 ? 0u : 1u);
    }
    // A table that never reaches the draw ends at its last index.
    const double low[3] = {0.0, 0.0, 0.0};
    EXPECT_EQ(g.FindRandomIndex(low, 3), 2u);
}

TEST(RandomGenerator, RandomizeOfOneElementDrawsNothing) {
    RandomGenerator g(5), h(5);
    int one = 42;
    g.Randomize(&one, 1, sizeof one);
    EXPECT_EQ(one, 42);
    EXPECT_EQ(g.state(), h.state());
}

TEST(RandomGenerator, RandomizeIsTheForwardFisherYatesShuffle) {
    // Expected permutation computed from the same draws.
    RandomGenerator g(17), h(17);
    std::vector<int> v(50), w(50);
    std::iota(v.begin(), v.end(), 0);
    w = v;
    g.Randomize(v.data(), 50, sizeof(int));
    // Position p swaps with one of the k elements from p to the end. Since p + k stays 50 and r is
    // at most k - 1, p + r never passes 49; 49 draws are used.
    for (unsigned p = 0, k = 50; k > 1; ++p, --k) {
        unsigned r = static_cast<unsigned>(h.RandomUniform(0, k));
        std::swap(w[p], w[p + r]);
    }
    EXPECT_EQ(v, w);
    std::vector<int> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(sorted[i], i);
}

TEST(RandomGenerator, RandomizeHandlesEightByteAndLargeElements) {
    struct Big {
        char bytes[100];
    };
    std::vector<Big> big(20);
    std::vector<uint64_t> eight(20);
    for (int i = 0; i < 20; ++i) {
        std::memset(big[i].bytes, i, sizeof big[i].bytes);
        // Puts the value i into all eight bytes, the same pattern memset gives Big, so both arrays
        // can be compared after shuffling.
        eight[i] = static_cast<uint64_t>(i) * 0x0101010101010101ULL;
    }
    RandomGenerator g(8), h(8);
    g.Randomize(big.data(), 20, sizeof(Big));
    h.Randomize(eight.data(), 20, 8);
    for (int i = 0; i < 20; ++i) {
        // Same seed, same permutation, whole elements moved.
        EXPECT_EQ(static_cast<uint64_t>(static_cast<unsigned char>(big[i].bytes[0])) *
                      0x0101010101010101ULL,
                  eight[i]);
        for (char c : big[i].bytes)
            EXPECT_EQ(c, big[i].bytes[0]);
    }
}

TEST(LabelGlobals, NaNAndInfinityHaveTheirBitPatterns) {
    uint64_t n, inf;
    // The bits are copied out because a NaN compares unequal even to itself.
    std::memcpy(&n, &TheNaN, 8);
    std::memcpy(&inf, &TheInfinity, 8);
    EXPECT_EQ(n, 0x7FF8000000000001ULL);
    EXPECT_EQ(inf, 0x7FF0000000000000ULL);
    EXPECT_TRUE(std::isnan(TheNaN));
}

} // namespace
