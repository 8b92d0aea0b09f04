#include "Between.h"
#include "LabelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

const double kWindow[4] = {0, 0, 1000, 1000};
typedef std::vector<LE_Point> Line;

TEST(LabelCurvedLocations, IntervalToSegmentsAndFractions) {
    Line path{{0, 0}, {10, 0}, {10, 5}, {30, 5}};
    double cum[4] = {0, 10, 15, 35};
    struct Case {
        double from, to;
        bool reversed;
        long s0;
        double f0;
        long s1;
        double f1;
    } cases[] = {
        {2, 12, false, 0, 0.2, 1, 0.4},
        {10, 15, false, 1, 0.0, 2, 0.0},
        {2, 12, true, 1, 0.4, 0, 0.2},   // the text starts at the interval's end
        {20, 45, false, 2, 0.25, 2, 1.5}, // past the end: last segment, fraction above 1
        {-3, 5, false, 0, 0.0, 0, 0.5},   // no segment before the first
    };
    for (const Case& c : cases) {
        long s0 = -1, s1 = -1;
        double f0 = -1, f1 = -1;
        LabelEngine::ConvertIntervalToPathLocations(4, path.data(), cum, c.from, c.to,
                                                    c.reversed, &s0, &f0, &s1, &f1);
        EXPECT_EQ(s0, c.s0) << c.from;
        EXPECT_NEAR(f0, c.f0, 1e-12) << c.from;
        EXPECT_EQ(s1, c.s1) << c.from;
        EXPECT_NEAR(f1, c.f1, 1e-12) << c.from;
    }
    long s = -1;
    double f = -1;
    LabelEngine::ConvertIntervalToPathLocations(4, path.data(), cum, 3, 4, false, &s, &f, nullptr,
                                                nullptr);
    EXPECT_EQ(s, 0);
    EXPECT_NEAR(f, 0.3, 1e-12);
}

struct ExtendCase {
    const char* what;
    int32_t firstIndex, pointsAfter;
    double wantFirstX, wantLastX;
    int wantMode;
};

TEST(LabelCurvedExtend, LengthensAtLineEndsOnly) {
    // A straight path of 20 for a label of 25: 1.2 * 25 - 20 = 10 missing.
    const ExtendCase cases[] = {
        {"starts at the line's start", 0, 3, -10, 20, 1},
        {"whole line: half at each end", 0, 0, -5, 25, 2},
        {"ends at the line's end", 2, 0, 0, 30, 0},
        {"inner path is never moved", 2, 3, 0, 20, 2},
    };
    for (const ExtendCase& c : cases) {
        SCOPED_TRACE(c.what);
        LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
        Line path{{0, 0}, {10, 0}, {20, 0}};
        double size[2] = {2, 25};
        CurvedPathRec rec{};
        rec.firstIndex = c.firstIndex;
        rec.pointsAfter = c.pointsAfter;
        double missing = e.ExtendBasePath(3, path.data(), size, &rec);
        EXPECT_GT(missing, 0);
        EXPECT_NEAR(path[0].x, c.wantFirstX, 1e-9);
        EXPECT_NEAR(path[2].x, c.wantLastX, 1e-9);
        EXPECT_EQ(e.strips()[0].mode, c.wantMode);
    }
}

TEST(LabelCurvedExtend, LongEnoughPathUnchangedAndInnerCornerCounted) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    // A right-angle inner corner costs 2 h: 40 - 2 * 5 = 30 = 1.2 * 25 exactly.
    Line path{{-20, 0}, {0, 0}, {0, 20}};
    double size[2] = {5, 25};
    CurvedPathRec rec{};
    rec.firstIndex = 0;
    rec.pointsAfter = 4;
    EXPECT_NEAR(e.ExtendBasePath(3, path.data(), size, &rec), 0, 1e-9);
    EXPECT_NEAR(path[0].x, -20, 1e-9);
    // Read the other way the corner is outer and costs nothing.
    rec.reversed = true;
    Line same = path;
    EXPECT_EQ(e.ExtendBasePath(3, same.data(), size, &rec), 0);
    EXPECT_EQ(same[0].x, -20);
}

} // namespace
