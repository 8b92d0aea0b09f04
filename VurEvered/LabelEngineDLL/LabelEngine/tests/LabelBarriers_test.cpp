/*
 * Exercises how LabelEngine stores barriers and how it turns them into blocked stretches along
 * candidate label strips. A typical test builds an engine, adds barriers, fills strip 0 with
 * setStrip and calls FindStripBarriers with the strip's enclosing rectangle, then reads the return
 * value, the priority and the interval list. Barriers enter in map coordinates, while strips and
 * stored corners are relative to the window's lower left corner. The static geometry helpers are
 * also tested alone with small worked numbers, and a randomized test compares the index with brute
 * force. Curved labels additionally need the engine's work arrays and base path set before the
 * search.
 */
#include "Between.h"
#include "LabelEngine.h"
#include "LabelTempDirTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LabelBarriersTest : public LabelTempDirTest {};

// Minimum x and y, then maximum x and y. With the origin at 0, map and window coordinates
// coincide, so most tests can mix them freely.
const double kLabelBarriersWindow[4] = {0, 0, 1000, 1000};

// Axis-aligned rectangle in the corner order of a strip along x.
void boxCorners(double x0, double y0, double x1, double y1, LE_Point* c) {
    c[0] = LE_Point{x0, y0};
    c[1] = LE_Point{x1, y0};
    c[2] = LE_Point{x1, y1};
    c[3] = LE_Point{x0, y1};
}

// Corner 0 to corner 1 is the strip's axis, and interval distances count from corner 0. Priority 1
// marks the strip as usable; FindStripBarriers sets it to 0 on a drop, so a reused strip needs
// this call again. The interval list is left as it is.
void setStrip(StripRec& s, double x0, double y0, double x1, double y1, double labelLength) {
    boxCorners(x0, y0, x1, y1, s.corners);
    s.labelLength = labelLength;
    s.priority = 1;
    s.mode = 2;
}

// Slot 0 of the list is not a blocked stretch; real entries run from slot 1 up to intervalEnd. An
// empty list therefore has intervalEnd equal to intervals + 1.
std::vector<BarrierInterval> blocked(const StripRec& s) {
    return std::vector<BarrierInterval>(s.intervals + 1, s.intervalEnd);
}

TEST_F(LabelBarriersTest, AddBarrierCodes) {
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    LE_Point pts[2] = {{1, 1}, {2, 2}};
    EXPECT_EQ(e.LABENG_addBarrier(BarrierBox, WeightNone, pts), 0);
    // The four nodes are the window's border boxes, present from construction. A barrier of
    // WeightNone is accepted with code 0 but not stored.
    EXPECT_EQ(e.boxIndex().NodeCount(), 4);
    // Types outside 0 to 3 are refused with -15 before anything reaches an index.
    EXPECT_EQ(e.LABENG_addBarrier(static_cast<BarrierTypeEnum>(4), WeightHigh, pts), -15);
    EXPECT_EQ(e.LABENG_addBarrier(static_cast<BarrierTypeEnum>(-1), WeightHigh, pts), -15);
    EXPECT_EQ(e.boxIndex().NodeCount(), 4);
    // The line index does not exist until the first line barrier arrives, so callers must expect
    // null here.
    EXPECT_EQ(e.lineIndex(), nullptr);
    EXPECT_EQ(e.LABENG_addBarrier(BarrierLine, WeightLow, pts), 0);
    ASSERT_NE(e.lineIndex(), nullptr);
    EXPECT_EQ(e.lineIndex()->NodeCount(), 1);
    EXPECT_DOUBLE_EQ(e.maxLineHeight(), 1);
}

TEST_F(LabelBarriersTest, PolygonStartsAtItsLowestCornerKeepingItsOrder) {
    const double win[4] = {100, 200, 1100, 1200};
    LabelEngine e(win, 1, 1, nullptr, nullptr);
    // A diamond given with its lowest corner third.
    LE_Point pts[4] = {{110, 220}, {120, 210}, {110, 200}, {100, 210}};
    ASSERT_EQ(e.LABENG_addBarrier(BarrierPolygon, WeightMedium, pts), 0);
    const xBox* found = nullptr;
    for (SkipNode n = e.boxIndex().FirstNode(); n != e.boxIndex().Head();
         n = e.boxIndex().Link(n, 0))
        if (SkipList<xBox>::Data(n)->type == BarrierPolygon)
            found = SkipList<xBox>::Data(n);
    ASSERT_NE(found, nullptr);
    // The window origin (100, 200) is subtracted and the list rotated to begin at the lowest
    // corner: (110, 200) becomes (10, 0), then (100, 210) becomes (0, 10), and so on around in the
    // given direction.
    const LE_Point expect[4] = {{10, 0}, {0, 10}, {10, 20}, {20, 10}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(found->corners[i].x, expect[i].x) << i;
        EXPECT_DOUBLE_EQ(found->corners[i].y, expect[i].y) << i;
    }
    // The diamond spans y 200 to 220. The border boxes do not raise this maximum, which would
    // otherwise widen the y range a search has to scan.
    EXPECT_DOUBLE_EQ(e.maxBoxHeight(), 20);
}

TEST(OneRectIntersect, CasesAlongAHorizontalStrip) {
    LE_Point rect[4];
    boxCorners(0, 0, 100, 10, rect);
    // start and end are distances from corner 0 along the strip, which is 100 long and 10 high. A
    // labelLength of 0 switches off the widening towards the strip's ends. With 20, a box from 16
    // leaves too little room before it, so the block starts at 0; one ending at 90 leaves 10 and
    // is extended to 100. The slanted line enters the band at y 0, where x is 45, and leaves it at
    // y 10, where x is 55.
    struct Case {
        const char* what;
        BarrierTypeEnum type;
        LE_Point pts[4];
        double labelLength;
        bool conflict;
        double start, end;
    } cases[] = {
        {"box only touching the end", BarrierBox, {{100, 0}, {110, 10}}, 0, false, 0, 0},
        {"box only touching the top", BarrierBox, {{20, 10}, {30, 20}}, 0, false, 0, 0},
        {"box inside", BarrierBox, {{20, 2}, {30, 8}}, 0, true, 20, 30},
        {"point inside", BarrierPoint, {{50, 5}}, 0, true, 50, 50},
        {"starting 0.8 labels in blocks from 0", BarrierBox, {{16, 2}, {30, 8}}, 20, true, 0, 30},
        {"ending 0.5 labels before the end blocks to it",
         BarrierBox,
         {{60, 2}, {90, 8}},
         20,
         true,
         60,
         100},
        {"line across the band", BarrierLine, {{40, -5}, {60, 15}}, 0, true, 45, 55},
        {"box over the whole band", BarrierBox, {{30, -50}, {40, 50}}, 0, true, 30, 40},
        {"box before the start", BarrierBox, {{-30, -50}, {0.5, 50}}, 0, true, 0, 0.5},
        {"line beside the band", BarrierLine, {{-5, -5}, {5, -1}}, 0, false, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting at -1 makes a hit that forgets to write the interval fail the comparison below.
        BarrierInterval iv{-1, -1, 0};
        bool hit = LabelEngine::OneRectIntersect(rect, c.pts, c.type, c.labelLength, &iv);
        EXPECT_EQ(hit, c.conflict) << c.what;
        // A wrong hit is already reported above; its limits have no expected values to compare
        // with.
        if (hit && c.conflict) {
            EXPECT_NEAR(iv.start, c.start, 1e-9) << c.what;
            EXPECT_NEAR(iv.end, c.end, 1e-9) << c.what;
        }
    }
}

TEST(OneRectIntersect, VerticalAndRotatedStrips) {
    // Vertical axis upwards: p3 lies left of p0.
    LE_Point v[4] = {{0, 0}, {0, 100}, {-10, 100}, {-10, 0}};
    LE_Point box[2] = {{-5, 30}, {-2, 40}};
    BarrierInterval iv{};
    // The axis runs upwards from the origin, so the box's y range 30 to 40 is directly the blocked
    // distance.
    ASSERT_TRUE(LabelEngine::OneRectIntersect(v, box, BarrierBox, 0, &iv));
    EXPECT_NEAR(iv.start, 30, 1e-9);
    EXPECT_NEAR(iv.end, 40, 1e-9);
    // A strip at 45 degrees; a point on its axis at distance 50.
    double c = std::sqrt(0.5);
    LE_Point r[4] = {
        {0, 0}, {100 * c, 100 * c}, {100 * c - 10 * c, 100 * c + 10 * c}, {-10 * c, 10 * c}};
    // This is 50 along the axis plus 2 across it, inside the width of 10, so it projects to
    // exactly 50.
    LE_Point p[1] = {{50 * c - 2 * c, 50 * c + 2 * c}};
    ASSERT_TRUE(LabelEngine::OneRectIntersect(r, p, BarrierPoint, 0, &iv));
    EXPECT_NEAR(iv.start, 50, 1e-9);
    // Without an interval wanted, overlapping bounding boxes are a conflict.
    LE_Point far[1] = {{5, 60}};
    // The point (5, 60) lies in the strip's bounding box, about -7 to 71 in x and 0 to 78 in y.
    // Across the axis it is 55 * 0.707, about 39, away, beyond the width of 10, so the exact test
    // finds no conflict. Passing null thus gives a coarser answer than passing an interval.
    EXPECT_TRUE(LabelEngine::OneRectIntersect(r, far, BarrierPoint, 0, nullptr));
    EXPECT_FALSE(LabelEngine::OneRectIntersect(r, far, BarrierPoint, 0, &iv));
}

TEST_F(LabelBarriersTest, WholeStripCoverDropsOnlyForLighterUnforcedLabels) {
    struct Case {
        int barrierWeight;
        int labelWeight;
        bool force;
        bool usable;
        size_t intervals;
    } cases[] = {
        {3, 2, false, false, 0}, // dropped
        {3, 2, true, true, 1},   // forced: kept as an interval
        {1, 2, false, true, 1},  // lighter barrier: blocked only at level 0
        {2, 2, false, false, 0}, // equal weight drops it too
    };
    // The cover spans 400 to 600 both ways and the strip lies wholly inside it, so the outcome
    // depends on the weights and the force flag alone. A barrier at least as heavy as the label
    // drops an unforced strip.
    for (const Case& c : cases) {
        LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
        LE_Point cover[2] = {{400, 400}, {600, 600}};
        ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, static_cast<WeightEnum>(c.barrierWeight), cover),
                  0);
        StripRec& s = e.strips()[0];
        setStrip(s, 450, 450, 550, 460, 30);
        LE_Point enc[4];
        boxCorners(450, 450, 550, 460, enc);
        // Label height first, then length; the length matches the strip's labelLength.
        const double size[2] = {10, 30};
        bool usable = e.FindStripBarriers(enc, 1, c.force, nullptr, size,
                                          static_cast<WeightEnum>(c.labelWeight), 0);
        EXPECT_EQ(usable, c.usable) << c.barrierWeight << c.labelWeight << c.force;
        EXPECT_EQ(blocked(s).size(), c.intervals);
        if (c.usable)
            EXPECT_EQ(blocked(s)[0].weight, c.barrierWeight);
        else
            EXPECT_EQ(s.priority, 0);
    }
}

TEST_F(LabelBarriersTest, TheWindowBorderBlocksStripsOutside) {
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    StripRec& s = e.strips()[0];
    setStrip(s, -50, 500, 50, 510, 20);
    LE_Point enc[4];
    boxCorners(-50, 500, 50, 510, enc);
    const double size[2] = {10, 20};
    ASSERT_TRUE(e.FindStripBarriers(enc, 1, false, nullptr, size, WeightHigh, 0));
    std::vector<BarrierInterval> b = blocked(s);
    ASSERT_EQ(b.size(), 1u);
    // Distance 0 is x = -50, so the part outside the window is the first 50 units. The inner half
    // stays free and has room for the label of length 20, which is why the strip remains usable.
    EXPECT_NEAR(b[0].start, 0, 1e-9);
    EXPECT_NEAR(b[0].end, 50, 1e-9);
    EXPECT_EQ(b[0].weight, 3);
}

TEST_F(LabelBarriersTest, FarPointSymbolsDoNotHideTheBorder) {
    // A symbol box far below the window sorts before the border boxes; the
    // border must still be checked.
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    // This box is 100000 high, so a search that allows for the tallest barrier has to start very
    // far down.
    LE_Point low[2] = {{0, -5.0e6}, {10, -4.9e6}};
    ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightLow, low), 0);
    StripRec& s = e.strips()[0];
    // The strip straddles y = 0 over its whole length. The border blocks it from 0 to 60 and,
    // being as heavy as the label, drops it.
    setStrip(s, 500, -5, 560, 5, 60);
    LE_Point enc[4];
    boxCorners(500, -5, 560, 5, enc);
    const double size[2] = {10, 60};
    EXPECT_FALSE(e.FindStripBarriers(enc, 1, false, nullptr, size, WeightHigh, 0));
}

TEST_F(LabelBarriersTest, StripsWhollyAboveTheWindowMeetTheUpperBorder) {
    // The upper border box starts at the window's top; a strip far above it
    // (more than the tallest barrier) would not reach it by the scan.
    const double size[2] = {10, 60};
    // None of these strips touches the window: the first starts 5 above its top edge and the last
    // 4000 above it.
    for (double y : {1005.0, 1100.0, 5000.0}) {
        SCOPED_TRACE(y);
        LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
        StripRec& s = e.strips()[0];
        setStrip(s, 500, y, 560, y + 10, 60);
        LE_Point enc[4];
        boxCorners(500, y, 560, y + 10, enc);
        EXPECT_FALSE(e.FindStripBarriers(enc, 1, false, nullptr, size, WeightHigh, 0));
    }
}

TEST_F(LabelBarriersTest, ALabelNeverConflictsWithItsOwnSymbol) {
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.addNewTheme(WeightHigh, WeightHigh, 0, false, false), 0);
    // The theme type decides how a shape is stored: a point theme gives a box of the symbol's
    // size, a line theme gives segments.
    e.themes()[0].type = ThemePoint;
    LabelInfoRec self{}, other{};
    LE_Point pt{500, 500};
    LE_Shape shape{1, 0, nullptr, &pt};
    const double symbol[2] = {20, 20};
    // The label record passed here is kept as the symbol's owner, and FindStripBarriers compares
    // it with the record it is given.
    ASSERT_EQ(e.addToBarrierList(&shape, WeightHigh, &self, symbol, nullptr), 0);
    EXPECT_EQ(e.boxIndex().NodeCount(), 5);
    StripRec& s = e.strips()[0];
    LE_Point enc[4];
    boxCorners(480, 495, 520, 505, enc);
    const double size[2] = {10, 40};
    // The label is as long as the strip, so a conflict anywhere leaves no room on either side and
    // blocks the whole strip. The result for another label is therefore a plain refusal rather
    // than an interval.
    setStrip(s, 480, 495, 520, 505, 40);
    EXPECT_TRUE(e.FindStripBarriers(enc, 1, false, &self, size, WeightHigh, 0));
    EXPECT_TRUE(blocked(s).empty());
    setStrip(s, 480, 495, 520, 505, 40);
    EXPECT_FALSE(e.FindStripBarriers(enc, 1, false, &other, size, WeightHigh, 0));
}

TEST_F(LabelBarriersTest, LineAndAreaShapesBecomeSegmentBarriers) {
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    ASSERT_EQ(e.addNewTheme(WeightMedium, WeightHigh, 0, false, false), 0);
    e.themes()[0].type = ThemeLine;
    // Two parts; the step between them is no segment, and a segment wholly
    // above the window is not stored.
    LE_Point pts[6] = {{0, 0}, {10, 10}, {20, 0}, {100, 100}, {100, 1100}, {200, 1200}};
    int32_t parts[2] = {0, 3};
    // Point count, part count, first point index of each part, then the points.
    LE_Shape shape{6, 2, parts, pts};
    ASSERT_EQ(e.addToBarrierList(&shape, WeightMedium, nullptr, nullptr, nullptr), 0);
    ASSERT_NE(e.lineIndex(), nullptr);
    // Part one gives two segments. Part two gives the one from (100, 100) to (100, 1100), which
    // starts inside the window; its second segment begins at y 1100 and is left out.
    EXPECT_EQ(e.lineIndex()->NodeCount(), 3);
    // The height is taken from the full segment, 1100 - 100, not from the piece inside the window.
    // Clipping it would make the maximum too small for the segment as stored.
    EXPECT_DOUBLE_EQ(e.maxLineHeight(), 1000);
    // Any other theme kind is an error.
    e.themes()[0].type = 7;
    // The failure is read from the engine's error code, which stays available after the call.
    e.addToBarrierList(&shape, WeightMedium, nullptr, nullptr, nullptr);
    EXPECT_EQ(e.errorCode(), -2);
}

TEST(CombineBarrierIntervals, Cases) {
    struct Case {
        const char* what;
        std::vector<BarrierInterval> in;
        std::vector<BarrierInterval> out;
        // Bit n is set for each weight n left in the list, and bit 0 is set in every case. Weights
        // 3 and 1 give 8 + 2 + 1 = 0xB. In the second case the lighter interval is absorbed, so
        // its bit is missing and the mask is 0x5.
        uint32_t mask;
    } cases[] = {
        {"equal weights half a label apart merge", {{30, 40, 2}, {45, 60, 2}}, {{30, 60, 2}}, 0x5},
        {"a lighter one inside a heavier one goes", {{30, 60, 2}, {40, 50, 1}}, {{30, 60, 2}}, 0x5},
        {"a narrow gap is covered by the lighter",
         {{30, 40, 3}, {45, 60, 1}},
         {{30, 40, 3}, {30, 60, 1}},
         0xB},
        {"a start too near the strip's start moves to 0",
         {{5, 20, 2}, {70, 75, 1}},
         {{0, 20, 2}, {70, 75, 1}},
         0x7},
        {"an end too near the strip's end moves to it",
         {{30, 40, 2}, {85, 95, 1}},
         {{30, 40, 2}, {85, 100, 1}},
         0x7},
        {"far apart stay apart", {{60, 70, 1}, {20, 30, 1}}, {{20, 30, 1}, {60, 70, 1}}, 0x3},
    };
    for (const Case& c : cases) {
        StripRec s{};
        std::vector<BarrierInterval> store(10);
        // The strip borrows this storage, so the vector must outlive it. Capacity counts slot 0 as
        // well, leaving nine places for intervals.
        s.intervals = store.data();
        s.capacity = 10;
        // With a label of length 10, a gap of 5 cannot hold it and is closed, while the 40 units
        // between 20 to 30 and 70 to 60 reversed inputs stay open.
        setStrip(s, 0, 0, 100, 10, 10);
        // This must come before the appends, since intervalEnd is still null in the zeroed strip.
        LabelEngine::resetStripIntervals(&s);
        for (const BarrierInterval& iv : c.in)
            *s.intervalEnd++ = iv;
        bool removed = LabelEngine::CombineBarrierIntervals(&s);
        // The result reports that the list got shorter. Intervals whose limits merely moved, such
        // as 85 to 95 becoming 85 to 100, give false.
        EXPECT_EQ(removed, c.out.size() < c.in.size()) << c.what;
        std::vector<BarrierInterval> got = blocked(s);
        std::vector<BarrierInterval> want = c.out;
        // The order among equal starts is not fixed.
        auto order = [](const BarrierInterval& a, const BarrierInterval& b) {
            return a.start != b.start ? a.start < b.start : a.weight > b.weight;
        };
        std::sort(got.begin(), got.end(), order);
        std::sort(want.begin(), want.end(), order);
        ASSERT_EQ(got.size(), c.out.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].start, want[i].start) << c.what;
            EXPECT_DOUBLE_EQ(got[i].end, want[i].end) << c.what;
            EXPECT_EQ(got[i].weight, want[i].weight) << c.what;
        }
        EXPECT_EQ(s.weightMask, c.mask) << c.what;
    }
}

TEST_F(LabelBarriersTest, ManyIntervalsGrowTheListInsteadOfOverrunningIt) {
    LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
    // 40 small boxes of alternating weights along one strip, far apart.
    for (int i = 0; i < 40; ++i) {
        // Each box is 2 wide and the next starts 24 further on, leaving gaps of 22. The last one
        // ends at 948. No gap or end is shorter than the label length of 5, so nothing merges and
        // all 40 intervals survive.
        LE_Point b[2] = {{10.0 + 24 * i, 502}, {12.0 + 24 * i, 508}};
        ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, static_cast<WeightEnum>(1 + i % 2), b), 0);
    }
    StripRec& s = e.strips()[0];
    setStrip(s, 0, 500, 1000, 510, 5);
    LE_Point enc[4];
    boxCorners(0, 500, 1000, 510, enc);
    const double size[2] = {10, 5};
    ASSERT_TRUE(e.FindStripBarriers(enc, 1, false, nullptr, size, WeightHigh, 0));
    // Forty intervals plus the reserved slot 0 need at least 41 places.
    EXPECT_GE(s.capacity, 41);
    EXPECT_EQ(blocked(s).size(), 40u);
    EXPECT_EQ(e.errorCode(), 0);
}

TEST(AddBufferToRectangle, GrowsEverySide) {
    LE_Point r[4];
    boxCorners(0, 0, 100, 20, r);
    // The margin is the ratio times the height, 0.1 * 20 = 2, and it is applied equally along the
    // length, not as a tenth of 100.
    LabelEngine::AddBufferToRectangle(r, 0.1);
    EXPECT_DOUBLE_EQ(r[0].x, -2);
    EXPECT_DOUBLE_EQ(r[0].y, -2);
    EXPECT_DOUBLE_EQ(r[2].x, 102);
    EXPECT_DOUBLE_EQ(r[2].y, 22);
    EXPECT_DOUBLE_EQ(r[1].x, 102);
    EXPECT_DOUBLE_EQ(r[1].y, -2);
    EXPECT_DOUBLE_EQ(r[3].x, -2);
    EXPECT_DOUBLE_EQ(r[3].y, 22);
}

TEST_F(LabelBarriersTest, PlacedLabelBarrierFollowsTheBufferRatio) {
    LabelEngine e(kLabelBarriersWindow, 2, 1, nullptr, nullptr);
    ThemeRec buffered{}, open{};
    buffered.bufferRatio = 0.1;
    open.bufferRatio = -1;
    LE_Point r[4];
    boxCorners(100, 100, 200, 120, r);
    ASSERT_EQ(e.addLabelBarrier(r, false, &open, nullptr, WeightMedium), 0);
    EXPECT_EQ(e.boxIndex().NodeCount(), 4); // later labels may cover it
    ASSERT_EQ(e.addLabelBarrier(r, true, &buffered, nullptr, WeightMedium), 0);
    ASSERT_EQ(e.boxIndex().NodeCount(), 5);
    const xBox* b = nullptr;
    // The border boxes carry weight 3, so weight 2 singles out the newly placed label.
    for (SkipNode n = e.boxIndex().FirstNode(); n != e.boxIndex().Head();
         n = e.boxIndex().Link(n, 0))
        if (SkipList<xBox>::Data(n)->weight == WeightMedium)
            b = SkipList<xBox>::Data(n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, BarrierBox);
    // A stored box keeps its minimum corner in slot 0 and its maximum corner in slot 1. The height
    // of 20 gives a margin of 2, so 100 to 200 becomes 98 to 202 and 100 to 120 becomes 98 to 122.
    EXPECT_DOUBLE_EQ(b->corners[0].x, 98);
    EXPECT_DOUBLE_EQ(b->corners[0].y, 98);
    EXPECT_DOUBLE_EQ(b->corners[1].x, 202);
    EXPECT_DOUBLE_EQ(b->corners[1].y, 122);
}

// Corners relative to the window, the same system the strips use.
struct IBox {
    double x0, y0, x1, y1;
};

// The comparisons are strict, so boxes sharing just an edge do not overlap. Boxes ending and
// starting at x = 10 may stand side by side, which must agree with the engine's rule on touching.
bool overlaps(const IBox& a, const IBox& b) {
    return a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1;
}

// Boxes are offered one by one as labels that must not overlap anything of
// weight 3; the conflict index decides, and brute force checks it.
TEST_F(LabelBarriersTest, RandomBoxesAcceptedByTheIndexNeverOverlap) {
    const double win[4] = {-300, 50, 700, 1050}; // 1000 x 1000, away from the origin
    for (unsigned seed : {1u, 7u, 12345u}) {
        LabelEngine e(win, 1, 1, nullptr, nullptr);
        RandomGenerator rnd(seed);
        // A buffer ratio of 0 stores accepted labels at their own size; a margin would make the
        // engine refuse boxes that brute force allows.
        ThemeRec theme{};
        std::vector<IBox> accepted;
        std::vector<IBox> fixed;
        // A few protected boxes first.
        for (int i = 0; i < 20; ++i) {
            double x = std::floor(rnd.RandomUniform(0, 950)),
                   y = std::floor(rnd.RandomUniform(0, 950));
            double w = std::floor(rnd.RandomUniform(5, 50)),
                   h = std::floor(rnd.RandomUniform(5, 50));
            // Barriers are given in map coordinates, so the window origin is added here. The
            // strips and accepted labels further down stay relative to the window.
            LE_Point c[2] = {{x + win[0], y + win[1]}, {x + w + win[0], y + h + win[1]}};
            ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightHigh, c), 0);
            fixed.push_back(IBox{x, y, x + w, y + h});
        }
        // Sized once and never grown, so the record addresses handed to the engine stay valid for
        // the whole run.
        std::vector<LabelInfoRec> labels(3000);
        int agreed = 0;
        for (int i = 0; i < 3000; ++i) {
            // Integer corners: touching boxes are frequent and must pass.
            double x = std::floor(rnd.RandomUniform(-20, 1000)),
                   y = std::floor(rnd.RandomUniform(-20, 1000));
            double w = std::floor(rnd.RandomUniform(4, 80)),
                   h = std::floor(rnd.RandomUniform(4, 40));
            IBox cand{x, y, x + w, y + h};
            // The border counts as an obstacle, but a box may lie flush against it.
            bool expect = cand.x0 >= 0 && cand.y0 >= 0 && cand.x1 <= 1000 && cand.y1 <= 1000;
            for (const IBox& f : fixed)
                expect = expect && !overlaps(cand, f);
            for (const IBox& a : accepted)
                expect = expect && !overlaps(cand, a);

            StripRec& s = e.strips()[0];
            // The strip is exactly one label long, so any conflict blocks it all and the return
            // value is a clear yes or no. This also restores the priority after a refusal.
            setStrip(s, cand.x0, cand.y0, cand.x1, cand.y1, w);
            LE_Point enc[4];
            boxCorners(cand.x0, cand.y0, cand.x1, cand.y1, enc);
            const double size[2] = {h, w};
            bool got = e.FindStripBarriers(enc, 1, false, &labels[i], size, WeightHigh, 0);
            ASSERT_EQ(got, expect) << "seed " << seed << " box " << i << " at " << x << "," << y
                                   << " " << w << "x" << h;
            if (got) {
                // Accepted boxes become barriers for the candidates that follow, so an error in
                // either direction would spread; the assertion above stops at the first
                // disagreement.
                ASSERT_EQ(e.addLabelBarrier(s.corners, true, &theme, &labels[i], WeightHigh), 0);
                accepted.push_back(cand);
            }
            ++agreed;
        }
        EXPECT_EQ(agreed, 3000);
        // Guards against a run that agrees merely because almost everything was refused.
        EXPECT_GT(accepted.size(), 100u);
        for (size_t i = 0; i < accepted.size(); ++i)
            for (size_t j = i + 1; j < accepted.size(); ++j)
                ASSERT_FALSE(overlaps(accepted[i], accepted[j]));
    }
}

// A curved label: a base path of three points along y = 100 with its band
// pieces in the first work array; blocked stretches come back as distances
// along the path.
struct CurvedBand {
    LE_Point enc[4];
    // Stays 0 if an assertion in build fails, because that leaves build alone and the calling test
    // goes on.
    long pieces = 0;

    void build(LabelEngine& e, bool reversed) {
        // Eight vertices hold two pieces of four corners each. The arrays are sized before their
        // pointers are fetched and filled.
        ASSERT_TRUE(e.UpdateVertices0Memory(8));
        ASSERT_TRUE(e.UpdateVertices1Memory(3));
        ASSERT_TRUE(e.UpdateCumulativeDistancesMemory(3));
        LE_Point* path = e.vertices1();
        path[0] = LE_Point{100, 100};
        path[1] = LE_Point{200, 100};
        path[2] = LE_Point{300, 100};
        pieces = Between::CurveObstacleRects(3, path, reversed, 12, e.vertices0());
        // Gives 0, 100 and 200, the offsets that turn a position on one piece into a distance
        // along the whole path.
        Between::CumulativeDistances(3, path, e.cumulativeDistances());
        // The enclosure is started once, widened by each piece and then completed; only after that
        // is enc ready as the search rectangle.
        LabelEngine::StartEnclosure(enc);
        for (long i = 0; i < pieces; ++i)
            LabelEngine::UpdateEnclosure(enc, e.vertices0() + 4 * i);
        LabelEngine::CompleteEnclosure(enc);
        e.setCurvedBasePath(3, reversed);
        StripRec& s = e.strips()[0];
        // The strip's length of 200 is the length of the path, so its intervals and the path
        // distances share one scale.
        setStrip(s, 0, 0, 200, 12, 50);
    }
};

TEST_F(LabelBarriersTest, CurvedPiecesProjectBlockedStretchesOntoTheBasePath) {
    const double size[2] = {10, 50};
    struct Case {
        const char* what;
        bool reversed; // the text stands below the path when set
        LE_Point box[2];
        bool blocked;
        double start, end;
    } cases[] = {
        {"above, inside one piece", false, {{140, 105}, {160, 110}}, true, 40, 60},
        {"above, across the corner", false, {{190, 102}, {230, 104}}, true, 90, 130},
        {"below is not the text side", false, {{140, 90}, {160, 95}}, false, 0, 0},
        {"reversed: below, still from the first vertex",
         true,
         {{140, 90}, {160, 95}},
         true,
         40,
         60},
        {"reversed: above is free", true, {{140, 105}, {160, 110}}, false, 0, 0},
    };
    // The path starts at x = 100, so a box from 140 to 160 blocks 40 to 60. The one from 190 to
    // 230 crosses the middle vertex and is reported in two parts, 90 to 100 and 100 to 130.
    // Reversing the text moves the band below the path but leaves distances counted from the first
    // vertex.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
        CurvedBand band;
        band.build(e, c.reversed);
        ASSERT_EQ(band.pieces, 2);
        ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightMedium, c.box), 0);
        ASSERT_TRUE(
            e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightHigh, band.pieces));
        std::vector<BarrierInterval> b = blocked(e.strips()[0]);
        if (!c.blocked) {
            EXPECT_TRUE(b.empty());
            continue;
        }
        // One interval per piece touched; together they span the box.
        ASSERT_FALSE(b.empty());
        double lo = 1e300, hi = -1e300;
        for (const BarrierInterval& iv : b) {
            EXPECT_EQ(iv.weight, WeightMedium);
            lo = std::min(lo, iv.start);
            hi = std::max(hi, iv.end);
        }
        EXPECT_NEAR(lo, c.start, 1e-9);
        EXPECT_NEAR(hi, c.end, 1e-9);
    }
}

TEST_F(LabelBarriersTest, CurvedBandWhollyBlockedOrInconsistentIsRefused) {
    const double size[2] = {10, 50};
    {
        // A heavy box over the whole band: each piece is blocked on its own
        // segment, and together they leave no free stretch.
        LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
        CurvedBand band;
        band.build(e, false);
        const LE_Point box[2] = {{50, 95}, {350, 120}};
        ASSERT_EQ(e.LABENG_addBarrier(BarrierBox, WeightHigh, box), 0);
        // Each piece blocks just its own half of the path, 0 to 100 and 100 to 200, so no single
        // one covers the strip and the call succeeds. The refusal comes from the interval search
        // that follows.
        ASSERT_TRUE(e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightMedium, 2));
        BestInterval best{};
        EXPECT_FALSE(e.FindBestFeasableInterval(WeightMedium, 1, best));
        // A piece wholly blocked on a one-segment path drops the strip
        // unless the label is forced.
        e.setCurvedBasePath(2, false);
        LabelEngine::resetStripIntervals(&e.strips()[0]);
        // Shortens the strip to 100, the length of the one remaining segment, so that a single
        // blocked piece now covers all of it.
        e.strips()[0].corners[1] = LE_Point{100, 0};
        EXPECT_FALSE(e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightMedium, 1));
        // The refusal before this cleared the priority, so it is set again for the forced attempt.
        e.strips()[0].priority = 1;
        EXPECT_TRUE(e.FindStripBarriers(band.enc, 1, true, nullptr, size, WeightMedium, 1));
    }
    {
        // More pieces than the base path has segments: nothing is read.
        LabelEngine e(kLabelBarriersWindow, 1, 1, nullptr, nullptr);
        CurvedBand band;
        band.build(e, false);
        // Three points make two segments, so 3 is the first count too many. The counts 1000 and -1
        // are refused in the same way, and the engine's error code stays 0.
        EXPECT_FALSE(e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightMedium, 3));
        EXPECT_FALSE(e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightMedium, 1000));
        EXPECT_FALSE(e.FindStripBarriers(band.enc, 1, false, nullptr, size, WeightMedium, -1));
        EXPECT_EQ(e.errorCode(), 0);
    }
}

} // namespace
