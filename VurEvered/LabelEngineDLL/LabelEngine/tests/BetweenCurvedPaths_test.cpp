#include "Between.h"
#include "LabelTypes.h"
#include "SkipList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

typedef std::vector<LE_Point> Line;

struct Paths {
    SkipList<CurvedPathRec> list{Between::SkpCurvedPathsCmpFun, 100, false, false, 1};
    std::vector<CurvedPathRec> recs; // in list order
    long count = 0;

    Paths(Line& line, double h, double L, long maxCount = 20) {
        std::vector<double> cum(line.size());
        double size[2] = {h, L};
        count = Between::CurvedLabelPaths(static_cast<long>(line.size()), line.data(), size, list,
                                          maxCount, cum.data());
        SkipListIterator<CurvedPathRec> it(&list);
        it.Reset(RESET_BEFORE_FIRST);
        for (CurvedPathRec* r = it.Next(); r; r = it.Next())
            recs.push_back(*r);
    }
};

TEST(BetweenCurvedPaths, ZigzagGivesOneRunPerDirection) {
    // Right 30, left 30 (slightly lower), right 30 again.
    Line line{{0, 0}, {10, 1}, {20, 0}, {30, 2}, {20, 10}, {0, 12}, {10, 20}, {40, 22}};
    Paths p(line, 2, 10);
    ASSERT_EQ(p.count, 3);
    // Each run ends where the next begins; reversed marks the run going left.
    int reversedRuns = 0;
    for (const CurvedPathRec& r : p.recs) {
        reversedRuns += r.reversed;
        if (r.reversed) {
            EXPECT_EQ(r.firstIndex, 3);
            EXPECT_EQ(r.last - line.data(), 5);
        }
    }
    EXPECT_EQ(reversedRuns, 1);
}

TEST(BetweenCurvedPaths, SmallStepBackDoesNotEndRun) {
    // The step back from x = 20 to x = 18 is 2.0 <= 1.4 h for h = 2.
    Line line{{0, 0}, {20, 0}, {18, 0.5}, {40, 0}, {60, 0}};
    Paths p(line, 2, 10);
    ASSERT_EQ(p.count, 1);
    EXPECT_EQ(p.recs[0].firstIndex, 0);
    EXPECT_EQ(p.recs[0].pointsAfter, 0);
    EXPECT_FALSE(p.recs[0].reversed);
    EXPECT_NEAR(p.recs[0].chordLength, 60, 1e-12);
    // A longer step back ends it.
    Line line2{{0, 0}, {20, 0}, {10, 0.5}, {40, 0}, {60, 0}};
    Paths q(line2, 2, 10);
    EXPECT_GE(q.count, 2);
}

TEST(BetweenCurvedPaths, ShortRunsAreNoCandidates) {
    Line line{{0, 0}, {5, 0}, {0, 5}, {5, 10}, {0, 15}};
    Paths p(line, 1, 20); // every chord is below 0.7 * 20
    EXPECT_EQ(p.count, 0);
    Line one{{0, 0}};
    Paths q(one, 1, 1);
    EXPECT_EQ(q.count, 0);
}

TEST(BetweenCurvedPaths, ListKeepsBestByOrderAndReplacesOnlyLongerChords) {
    // 23 runs of growing width, alternating direction, stacked upwards.
    Line line{{0, 0}};
    double x = 0;
    for (int i = 0; i < 23; ++i) {
        x = (i % 2 == 0) ? 20.0 + i : 0.0;
        line.push_back(LE_Point{x, 5.0 * i + 2.5});
    }
    Paths p(line, 1, 10, 20);
    EXPECT_EQ(p.count, 20);
    // List order: ascending key.
    for (size_t i = 1; i < p.recs.size(); ++i) {
        CurvedPathRec a = p.recs[i - 1], b = p.recs[i];
        EXPECT_LE(Between::SkpCurvedPathsCmpFun(&a, &b, nullptr), 0) << i;
    }
}

TEST(BetweenCurvedPaths, FullListReplacesLastOnlyForLongerChord) {
    // Two runs, one list place: the second run (going left) is kept only
    // when its chord is longer than the first one's. The last vertex ends
    // the second run; a run stopped by the last vertex is the final one.
    Line longFirst{{0, 0}, {40, 0}, {20, 10}, {30, 30}};
    Paths a(longFirst, 1, 10, 1);
    ASSERT_EQ(a.count, 1);
    EXPECT_FALSE(a.recs[0].reversed);
    Line longSecond{{0, 0}, {20, 0}, {-30, 10}, {-20, 30}};
    Paths b(longSecond, 1, 10, 1);
    ASSERT_EQ(b.count, 1);
    EXPECT_TRUE(b.recs[0].reversed);
    EXPECT_EQ(b.recs[0].firstIndex, 1);
}

TEST(BetweenCurvedPaths, EqualKeysPutTheLaterPathFirst) {
    // There and straight back: the first run ends and the second starts at
    // the line's middle, so both have key 0. The run found later leads.
    Line line{{0, 0}, {100, 0}, {50, 0}, {0, 0}};
    Paths p(line, 1, 10);
    ASSERT_EQ(p.count, 2);
    EXPECT_EQ(p.recs[0].firstIndex, 1);
    EXPECT_TRUE(p.recs[0].reversed);
    EXPECT_EQ(p.recs[1].firstIndex, 0);
    EXPECT_FALSE(p.recs[1].reversed);
}

TEST(BetweenCurvedPaths, CompareKeys) {
    struct Case {
        double middleOffset, chordLength, key;
    } cases[] = {{50, 80, -30}, {50, 10, 40}, {-5, 10, 5}, {0, 10, 0}};
    for (size_t i = 0; i < 4; ++i)
        for (size_t j = 0; j < 4; ++j) {
            CurvedPathRec a{}, b{};
            a.middleOffset = cases[i].middleOffset;
            a.chordLength = cases[i].chordLength;
            b.middleOffset = cases[j].middleOffset;
            b.chordLength = cases[j].chordLength;
            int want = cases[i].key < cases[j].key ? -1 : cases[i].key > cases[j].key ? 1 : 0;
            EXPECT_EQ(Between::SkpCurvedPathsCmpFun(&a, &b, nullptr), want) << i << " " << j;
        }
}

TEST(BetweenCurvedPaths, CornerTextGapTable) {
    const double kPi = 3.14159265358979323846;
    struct Case {
        double turnDeg; // positive: left turn
        bool reversed;
        double want;
    } cases[] = {
        {90, false, 2},  // right-angle inner corner costs two heights
        {-90, false, 0}, // outer corner costs nothing
        {-90, true, 2},  // read the other way round it is inner
        {0, false, 0},   // straight
        {60, false, 2 / std::tan(kPi / 3)},
        {120, false, 2 / std::tan(kPi / 6)},
    };
    for (const Case& c : cases) {
        double a = c.turnDeg * kPi / 180;
        LE_Point A{-10, 0}, P{0, 0}, B{10 * std::cos(a), 10 * std::sin(a)};
        EXPECT_NEAR(Between::CornerTextGap(A, P, B, c.reversed), c.want, 1e-9) << c.turnDeg;
    }
    Line path{{-10, 0}, {0, 0}, {0, 10}};
    EXPECT_NEAR(Between::PathTextLength(3, path.data(), 3, false), 20 - 6, 1e-9);
    EXPECT_NEAR(Between::PathTextLength(3, path.data(), 3, true), 20, 1e-9);
}

} // namespace
