/*
 * Checks how OruTimer measures between start and stop, how it prints the result and how long sleep
 * waits. Measured times are compared with the timer's own number or a lower bound, so a slow
 * machine does not fail a test.
 */
#include "OruTimer.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

// Digits, a point, six digits and "s".
bool isElapsedText(const std::string& t) {
    const size_t dot = t.find('.');
    // In "0.020113s" the point is at 1 and the size is 9: the point, six digits and the "s" make
    // 8.
    if (dot == std::string::npos || dot == 0 || t.size() != dot + 8 || t.back() != 's')
        return false;
    for (size_t i = 0; i + 1 < t.size(); ++i)
        if (i != dot && (t[i] < '0' || t[i] > '9'))
            return false;
    return true;
}

TEST(OruTimer, NewTimerText) {
    OruTimer timer;
    EXPECT_STREQ(timer.getText(), "0.0s");
    EXPECT_STREQ(timer.getElapsedTime(), "0.000000s"); // zero times: no start, no stop
}

TEST(OruTimer, ElapsedTimeIsPrintedWithSixDecimalsAndS) {
    OruTimer timer;
    timer.start();
    OruTimer::sleep(20);
    timer.stop();
    double seconds = timer.getElapsedSeconds();
    EXPECT_GE(seconds, 0.0);
    std::string text = timer.getElapsedTime();
    EXPECT_TRUE(isElapsedText(text)) << text;
    char expected[64];
    // %f prints six decimals by default, so equal numbers must give equal text.
    std::snprintf(expected, sizeof expected, "%fs", seconds);
    EXPECT_EQ(text, expected);
    EXPECT_STREQ(timer.getText(), expected);
}

TEST(OruTimer, HugeValuesDoNotOverrunTheText) {
    OruTimer timer;
    timer.stop(); // stop without start: decades of seconds
    std::string text = timer.getElapsedTime();
    EXPECT_LT(text.size(), 64u);
    EXPECT_EQ(text.back(), 's');
}

TEST(OruTimer, SleepWaitsSecondsAndMilliseconds) {
    using clock = std::chrono::steady_clock;
    auto t0 = clock::now();
    // One whole second plus 5 ms: a sleep that dropped either part would end too early.
    OruTimer::sleep(1005);
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - t0);
    EXPECT_GE(waited.count(), 1005);
    OruTimer::sleep(0); // these return at once
    OruTimer::sleep(-5);
}

} // namespace
