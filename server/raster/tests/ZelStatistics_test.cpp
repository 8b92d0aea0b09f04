// The band statistics accumulator against a plain two-pass computation of
// the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ZelStatistics.h"

namespace {

// Reference results for one sample set, worked out independently of the accumulator. An empty set
// leaves all four values at 0, and the accumulator is held to the same answer.
struct Plain {
    double minimum, maximum, mean, stddev;
};

Plain plain(const std::vector<double>& v) {
    Plain p{0, 0, 0, 0};
    if (v.empty())
        return p;
    // Seeded from the first sample, not from 0, so that a set lying wholly above or below zero
    // keeps its true limits.
    p.minimum = p.maximum = v[0];
    double sum = 0;
    for (double x : v) {
        p.minimum = std::min(p.minimum, x);
        p.maximum = std::max(p.maximum, x);
        sum += x;
    }
    p.mean = sum / static_cast<double>(v.size());
    // The divisor is n - 1, so a single sample would divide by zero; its deviation stays 0. For
    // {100, 101, 160, 159, 130} the mean is 130, the squares sum to 3482, and sqrt(3482 / 4) is
    // about 29.5.
    if (v.size() > 1) {
        double squares = 0;
        for (double x : v)
            squares += (x - p.mean) * (x - p.mean);
        p.stddev = std::sqrt(squares / static_cast<double>(v.size() - 1));
    }
    return p;
}

TEST(ZelStatistics, SamplesGiveThePlainResults) {
    const std::vector<std::vector<double>> cases = {
        {},
        {42},
        {7, 7, 7, 7},
        {0, 255, 128, 3, 3, 250, 17},
        {-12.5, 3.25, 1e6, -1e6, 0.125},
        {100, 101, 160, 159, 130},
    };
    for (const auto& samples : cases) {
        SCOPED_TRACE(samples.size());
        ZelStatistics s;
        for (double x : samples)
            s.add(x);
        const Plain p = plain(samples);
        EXPECT_EQ(s.count, samples.size());
        EXPECT_EQ(s.minimum, p.minimum);
        EXPECT_EQ(s.maximum, p.maximum);
        // The 1 + term keeps the tolerance above zero when the expected value is 0.
        EXPECT_NEAR(s.getMean(), p.mean, 1e-9 * (1 + std::fabs(p.mean)));
        EXPECT_NEAR(s.getStdDev(), p.stddev, 1e-6 * (1 + p.stddev));
    }
}

TEST(ZelStatistics, IntegerSamplesNearTheLimitsAreSquaredWithoutOverflow) {
    ZelStatistics s;
    // Written as a subtraction because 2147483648 does not fit a 32-bit long.
    const long low = -2147483647L - 1, high = 2147483647L;
    s.add(low);
    s.add(high);
    EXPECT_EQ(s.minimum, static_cast<double>(low));
    EXPECT_EQ(s.maximum, static_cast<double>(high));
    // (2^31)^2 + (2^31 - 1)^2 = 2^63 - 2^32 + 1, far past 32 bits.
    EXPECT_EQ(s.sumOfSquares, 2.0 * 2147483648.0 * 2147483648.0 - 2.0 * 2147483648.0 + 1.0);
    EXPECT_EQ(s.getMean(), -0.5);
    const Plain p = plain({static_cast<double>(low), static_cast<double>(high)});
    EXPECT_NEAR(s.getStdDev(), p.stddev, 1e-3);
}

TEST(ZelStatistics, ClearStartsAgainAndTheHistogramIsZeroed) {
    ZelStatistics s;
    s.add(5.0);
    s.add(9.0);
    s.clear();
    // Anything left of 5 and 9 would show as a count of 3 or a maximum of 9.
    s.add(-3.0);
    EXPECT_EQ(s.count, 1u);
    EXPECT_EQ(s.minimum, -3.0);
    EXPECT_EQ(s.maximum, -3.0);
    EXPECT_EQ(s.getMean(), -3.0);
    EXPECT_EQ(s.getStdDev(), 0.0);
    double* h = s.histogramAlloc(61);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s.binCount, 61);
    EXPECT_EQ(std::vector<double>(h, h + 61), std::vector<double>(61, 0.0));
    h = s.histogramAlloc(256);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(s.binCount, 256);
}

} // namespace
