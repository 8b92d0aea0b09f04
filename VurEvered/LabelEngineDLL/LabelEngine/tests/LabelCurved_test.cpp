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
        {2, 12, false, 0, 0.2, 1, 0.4},   {10, 15, false, 1, 0.0, 2, 0.0},
        {2, 12, true, 1, 0.4, 0, 0.2},    // the text starts at the interval's end
        {20, 45, false, 2, 0.25, 2, 1.5}, // past the end: last segment, fraction above 1
        {-3, 5, false, 0, 0.0, 0, 0.5},   // no segment before the first
    };
    for (const Case& c : cases) {
        long s0 = -1, s1 = -1;
        double f0 = -1, f1 = -1;
        LabelEngine::ConvertIntervalToPathLocations(4, path.data(), cum, c.from, c.to, c.reversed,
                                                    &s0, &f0, &s1, &f1);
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

TEST(LabelCurvedMemory, GrowsWithMarginAndIsReleasedWithTheRun) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    EXPECT_EQ(e.curveCapacity(), 0);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(5));
    EXPECT_EQ(e.curveCapacity(), 15);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(12)); // fits: no growth
    EXPECT_EQ(e.curveCapacity(), 15);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(40));
    EXPECT_EQ(e.curveCapacity(), 50);
    // Every array holds the capacity (the sanitizer checks the writes).
    for (int i = 0; i < 50 * 3; ++i)
        e.characterSizes()[i] = i;
    for (int i = 0; i < 50 * 2; ++i)
        e.currentChords()[i] = e.bestChords()[i] = LE_Point{1, 2};
    EXPECT_EQ(e.placeRecord() != nullptr, true);
    // A label longer than the arrays is cut to them, never written past.
    e.setCharacterCount(80);
    EXPECT_EQ(e.characterCount(), 50);
    // Absurd counts are refused without allocating.
    EXPECT_FALSE(e.UpdateCurvePlacementMemory(-1));
    EXPECT_FALSE(e.UpdateCurvePlacementMemory(1L << 40));
    EXPECT_EQ(e.curveCapacity(), 50);
    e.process_end();
    EXPECT_EQ(e.curveCapacity(), 0);
    EXPECT_EQ(e.bestChords(), nullptr);
}

BestInterval interval(int level, double length) {
    BestInterval b{};
    b.start = 10;
    b.end = 10 + length;
    b.level = level;
    return b;
}

TEST(LabelCurvedSearch, WorthTestAgainstBest) {
    struct Case {
        int bestLevel;
        double bestMeasure, bestLength;
        int level;
        double length;
        bool want;
    } cases[] = {
        {4, 1900, 0, 3, 1, true},  // the first interval is always tried
        {2, 0, 30, 1, 5, true},    // lower level
        {2, 5, 30, 3, 5, true},    // the best does not fit yet
        {2, 0, 30, 3, 50, false},  // worse level
        {2, 0, 30, 2, 33.5, true}, // same level, more than 1.1 times longer
        {2, 0, 30, 2, 33, false},  // same level, not long enough
    };
    for (const Case& c : cases) {
        LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
        e.bestCandidate() = LabelEngine::CurveCandidate{c.bestLength, c.bestMeasure, c.bestLevel};
        EXPECT_EQ(e.ProceedWithCurveLabeling(interval(c.level, c.length)), c.want)
            << c.level << " " << c.length;
    }
}

TEST(LabelCurvedSearch, AcceptanceCopiesChordsOfBetterCandidate) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(e.UpdateCurvePlacementMemory(3));
    e.setCharacterCount(3);
    for (int i = 0; i < 6; ++i) {
        e.currentChords()[i] = LE_Point{double(i), 1};
        e.bestChords()[i] = LE_Point{-1, -1};
    }
    e.bestCandidate() = LabelEngine::CurveCandidate{0, 1900, 4};
    // Level 2 beats the initial best but is not perfect.
    e.currentCandidate() = LabelEngine::CurveCandidate{20, 0, 2};
    EXPECT_FALSE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestCandidate().level, 2);
    EXPECT_EQ(e.bestChords()[5].x, 5);
    // A worse level is not kept.
    e.currentChords()[0] = LE_Point{99, 99};
    e.currentCandidate() = LabelEngine::CurveCandidate{40, 0, 3};
    EXPECT_FALSE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestCandidate().level, 2);
    EXPECT_EQ(e.bestChords()[0].x, 0);
    // Level 0 with a fitting curve ends the search.
    e.currentCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
    EXPECT_TRUE(e.CompareCurveFitMeasures(nullptr));
    EXPECT_EQ(e.bestChords()[0].x, 99);
}

struct CurvedResult {
    LabelEngine engine;
    ThemeRec theme{};
    LabelInfoRec label{};
    int boxesBefore;

    CurvedResult(const double* window, double bufferRatio)
        : engine(window, 1, 1, nullptr, nullptr) {
        theme.bufferRatio = bufferRatio;
        label.theme = &theme;
        boxesBefore = engine.boxIndex().NodeCount();
        EXPECT_TRUE(engine.UpdateCurvePlacementMemory(2));
        engine.setCharacterCount(2);
        const double s3 = std::sqrt(3.0);
        LE_Point chords[4] = {{0, 0}, {4, 0}, {4, 0}, {4 + 1.5, 1.5 * s3}};
        for (int i = 0; i < 4; ++i)
            engine.bestChords()[i] = chords[i];
        for (int i = 0; i < 2; ++i) {
            engine.characterSizes()[3 * i] = i == 0 ? 4 : 3;
            engine.characterSizes()[3 * i + 1] = 6;
            engine.characterSizes()[3 * i + 2] = 2;
        }
    }
};

TEST(LabelCurvedResult, SegmentsAlongTextBottomAndCharactersAsBarriers) {
    const double window[4] = {100, 200, 1100, 968};
    CurvedResult r(window, 0);
    r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
    EXPECT_FALSE(r.engine.FindOneCurvedLabel(false, &r.label, WeightMedium, 1));
    LabelPlace* place = r.engine.placeRecord();
    ASSERT_EQ(place->segmentCount, 2);
    const LabelSegment* seg = place->segments();
    EXPECT_NEAR(seg[0].start.x, 100, 1e-12);
    EXPECT_NEAR(seg[0].start.y, 199, 1e-12);
    EXPECT_NEAR(seg[0].end.x, 104, 1e-12);
    EXPECT_NEAR(seg[0].end.y, 199, 1e-12);
    // The second character leans by 60 degrees: its bottom is moved back along the normal.
    EXPECT_NEAR(seg[1].start.x, 104 + std::sqrt(3.0) / 2, 1e-12);
    EXPECT_NEAR(seg[1].start.y, 200 - 0.5, 1e-12);
    ASSERT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore + 2);
    bool found = false;
    SkipList<xBox>& idx = r.engine.boxIndex();
    for (SkipNode n = idx.FirstNode(); n != idx.Head(); n = idx.Link(n, 0)) {
        const xBox* b = SkipList<xBox>::Data(n);
        if (b->owner != &r.label || b->corners[0].x != 0)
            continue;
        found = true;
        EXPECT_EQ(b->type, BarrierPolygon);
        EXPECT_NEAR(b->corners[0].y, -2, 1e-12); // starts at the lowest corner
        EXPECT_NEAR(b->corners[2].x, 4, 1e-12);
        EXPECT_NEAR(b->corners[2].y, 6, 1e-12);
    }
    EXPECT_TRUE(found);
    EXPECT_GE(r.engine.maxBoxHeight(), 8 - 1e-12); // the first box spans -2 to 6
}

TEST(LabelCurvedResult, ForcedOrUnbufferedLabelsStayOutOfTheIndex) {
    {
        CurvedResult r(kWindow, -0.5);
        r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 0};
        r.engine.FindOneCurvedLabel(false, &r.label, WeightMedium, 1);
        EXPECT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore);
        EXPECT_EQ(r.engine.placeRecord()->segmentCount, 2);
    }
    {
        CurvedResult r(kWindow, 0);
        r.engine.bestCandidate() = LabelEngine::CurveCandidate{10, 0, 2};
        EXPECT_TRUE(r.engine.FindOneCurvedLabel(true, &r.label, WeightMedium, 1));
        EXPECT_EQ(r.engine.boxIndex().NodeCount(), r.boxesBefore);
        EXPECT_EQ(r.engine.placeRecord()->segmentCount, 2);
    }
}

} // namespace
