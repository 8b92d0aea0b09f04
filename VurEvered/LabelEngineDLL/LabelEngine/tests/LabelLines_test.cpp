/*
 * Checks where labels go along and on top of lines, and the helpers behind that: widening a range,
 * clipping to the window, summing character sizes and growing work arrays. Most placement cases
 * build a record with lineRecord, a label with candidate, call CreateLineLabelStrips or
 * CreateLineSymbolStrips and read the baseline from placeRecord(). A result of 0 means the label
 * was placed. Each successful placement also leaves a barrier in the engine, so later labels in
 * the same engine have to avoid earlier ones.
 */
#include "LabelEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

#include "LabelTempDirTest.h"
#include "LabelTestShapes.h"

namespace {

// The origin is 0, so window-relative and map coordinates coincide and the expected values need no
// offset.
const double kLabelLinesWindow[4] = {0, 0, 1000, 1000};

class LabelLinesTest : public LabelTempDirTest {};

// A line record: gaps, (height, width), then the vertices.
std::vector<LE_Point> lineRecord(double sideGap, double endGap, double h, double w,
                                 const std::vector<LE_Point>& pts) {
    // Height comes before width. Both leading entries are pairs of numbers stored as points, and
    // the vertex count given to the engine leaves them out.
    std::vector<LE_Point> r = {{sideGap, endGap}, {h, w}};
    r.insert(r.end(), pts.begin(), pts.end());
    return r;
}

// The record points into the engine's theme array and text pool, so it must not be used after the
// engine is gone. The key matters to the horizontal test, which passes the line's object size; the
// others leave it 0.
LabelInfoRec candidate(LabelEngine& e, int theme, double key = 0) {
    LabelInfoRec c{};
    c.theme = &e.themes()[theme];
    c.text = e.addName(u"Road");
    c.key = key;
    c.pointCount = 0;
    return c;
}

TEST_F(LabelLinesTest, StraightLineAboveIsCentredAtHalfTheSideGap) {
    struct Case {
        const char* what;
        LE_Point a, b;
    } cases[] = {
        {"left to right", {0, 100}, {400, 100}},
        {"right to left (still above on the map)", {400, 100}, {0, 100}},
    };
    for (const Case& k : cases) {
        LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
        int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                      false, nullptr);
        ASSERT_EQ(t, 0);
        LabelInfoRec c = candidate(e, t);
        std::vector<LE_Point> r = lineRecord(4, 0, 10, 100, {k.a, k.b});
        ASSERT_EQ(e.CreateLineLabelStrips(r.data(), 2, false, &c, WeightHigh), 0) << k.what;
        const LabelSegment& s = e.placeRecord()->segments()[0];
        // A label 100 wide centred on a line of 400 leaves 150 on each side. The baseline is half
        // the side gap above the line, 100 + 4 / 2 = 102, also when the vertices run right to
        // left.
        EXPECT_NEAR(s.start.x, 150, 1e-9) << k.what;
        EXPECT_NEAR(s.end.x, 250, 1e-9) << k.what;
        EXPECT_NEAR(s.start.y, 102, 1e-9) << k.what;
        EXPECT_NEAR(s.end.y, 102, 1e-9) << k.what;
        // The third candidate value is label length over line length, here 0.25.
        EXPECT_NEAR(e.placeRecord()->candidate[2], 100.0 / 400, 1e-12) << k.what;
    }
}

TEST_F(LabelLinesTest, ASecondLabelOnTheSameLineKeepsClear) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                  false, nullptr);
    LabelInfoRec c1 = candidate(e, t), c2 = candidate(e, t);
    std::vector<LE_Point> r = lineRecord(4, 0, 10, 100, {{0, 100}, {400, 100}});
    ASSERT_EQ(e.CreateLineLabelStrips(r.data(), 2, false, &c1, WeightHigh), 0);
    // Taken before the second call, which reuses the same place record. The height is passed in
    // because the box is built up from the baseline.
    labtest::Box b1 = labtest::boxOf(*e.placeRecord(), 10);
    ASSERT_EQ(e.CreateLineLabelStrips(r.data(), 2, false, &c2, WeightHigh), 0);
    labtest::Box b2 = labtest::boxOf(*e.placeRecord(), 10);
    // Both labels would prefer the middle of the line, so the second one has to move along it. The
    // small tolerance allows boxes that merely touch.
    EXPECT_FALSE(labtest::overlaps(b1, b2, 1e-6));
}

TEST_F(LabelLinesTest, LineShorterThanItsLabelGetsAStripOfExactlyItsLength) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceOnTop,
                                  false, nullptr);
    LabelInfoRec c = candidate(e, t);
    std::vector<LE_Point> r = lineRecord(4, 0, 10, 100, {{300, 300}, {360, 300}});
    ASSERT_EQ(e.CreateLineLabelStrips(r.data(), 2, false, &c, WeightHigh), 0);
    // Mode 4 accepts nothing but the whole strip, which suits a strip that is exactly as long as
    // its label.
    EXPECT_EQ(e.strips()[0].mode, 4);
    const LabelSegment& s = e.placeRecord()->segments()[0];
    // The line is 60 long with its middle at x = 330, so a label of 100 reaches 50 to each side,
    // 280 to 380, and sticks out 20 beyond both ends.
    EXPECT_NEAR(s.start.x, 280, 1e-9);
    EXPECT_NEAR(s.end.x, 380, 1e-9);
    EXPECT_NEAR(s.start.y, 295, 1e-9); // centred on the line
}

TEST_F(LabelLinesTest, ShortRangeIsWidenedAlongItsNeighbours) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                  false, nullptr);
    std::vector<LE_Point> pts = {{0, 0}, {100, 0}, {140, 0}, {240, 0}};
    LE_Point *na, *nb;
    double size[2] = {10, 100};
    double dev[2] = {0, 0};
    // The range from 100 to 140 is 40 long and the label needs 100. The outer pointers limit the
    // growth to the stretch from 0 to 240, and na and nb receive the ends of the widened range.
    double len = e.extendLine(&pts[1], &pts[2], &pts[0], &pts[3], size, dev, &na, &nb);
    // The collinear neighbours let the range grow to the label's length.
    EXPECT_GE(len, 100);
    // Growing by 60 means that at least one end has moved to another point.
    EXPECT_TRUE(na != &pts[1] || nb != &pts[2]);
    (void)t;
}

TEST_F(LabelLinesTest, ZigZagLabelsLieAlongTheirLine) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                  false, nullptr);
    std::vector<LE_Point> line = {{50, 500}, {300, 520}, {320, 300}, {600, 320}, {620, 600}};
    std::vector<LE_Point> r = lineRecord(4, 0, 10, 120, line);
    for (int i = 0; i < 3; ++i) {
        LabelInfoRec c = candidate(e, t);
        int res =
            e.CreateLineLabelStrips(r.data(), static_cast<int>(line.size()), false, &c, WeightHigh);
        // A non-zero result only means that no room is left for another label on this line, so the
        // loop ends without a failure.
        if (res != 0)
            break;
        // The first two corners of the box are the baseline's ends, the ones measured below.
        labtest::Box b = labtest::boxOf(*e.placeRecord(), 10);
        // Both baseline ends sit beside the line: within the half gap plus
        // the deviation of the stretch it follows.
        for (int k = 0; k < 2; ++k)
            EXPECT_LT(labtest::distToLine(b.c[k], line), 2 + 25) << i;
    }
}

TEST_F(LabelLinesTest, CurvedThemesAreMadeLikeOtherLineThemes) {
    LabelEngine e(kLabelLinesWindow, 2, 1, nullptr, nullptr);
    EXPECT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                    true, nullptr),
              0);
    EXPECT_EQ(e.errorCode(), 0);
    EXPECT_TRUE(e.themes()[0].curved);
    // The position is a set of flags, and theme creation adds PlaceAlong and PlaceParallel to the
    // PlaceAbove that was asked for.
    EXPECT_EQ(e.themes()[0].position, PlaceAbove | PlaceAlong | PlaceParallel);
    EXPECT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, PlaceAbove,
                                    false, nullptr),
              1);
    EXPECT_FALSE(e.themes()[1].curved);
}

TEST_F(LabelLinesTest, HorizontalOnTheLineRanksTheMiddleSegmentFirst) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightNone, WeightHigh, 0, false, LabelsPerName,
                                  PlaceOnTopHorizontal, false, nullptr);
    std::vector<LE_Point> line = {{100, 100}, {300, 100}, {300, 300}, {500, 300}};
    std::vector<LE_Point> r = lineRecord(4, 0, 10, 40, line);
    double size[2] = {10, 40};
    // The size pair is (height, width) as in the record, and the resulting object size becomes the
    // label's key.
    LabelInfoRec c =
        candidate(e, t, LabelEngine::lineObjectSize(line.data(), 4, size, PlaceOnTopHorizontal));
    ASSERT_EQ(e.CreateLineSymbolStrips(r.data(), 4, false, &c, WeightHigh), 0);
    const LabelSegment& s = e.placeRecord()->segments()[0];
    // Upright, centred on the vertical middle segment.
    EXPECT_NEAR(s.start.y, s.end.y, 1e-9);
    // The middle segment runs from (300, 100) to (300, 300), so a label 40 wide centred on it
    // spans x from 280 to 320 and stays horizontal although the segment is vertical.
    EXPECT_NEAR((s.start.x + s.end.x) / 2, 300, 1e-6);
    EXPECT_NEAR(s.end.x - s.start.x, 40, 1e-9);
    EXPECT_EQ(e.strips()[0].kind, 1);
}

TEST(LabelSizeFromCharSize, ZeroWidthsBecomeThreeQuartersOfTheSmallest) {
    // Three numbers per character: width, ascent, descent. The array is changed in place, so it
    // must be writable.
    double ch[9] = {2, 5, 1, 0, 5, 1, 4, 0, -3};
    // The smallest width above zero is 2, so the zero becomes 1.5 and the sum is 2 + 1.5 + 4 =
    // 7.5.
    EXPECT_DOUBLE_EQ(LabelEngine::LabelSizeFromCharSize(3, ch), 7.5);
    EXPECT_DOUBLE_EQ(ch[3], 1.5);
    EXPECT_DOUBLE_EQ(ch[8], 0); // descent cleared with ascent 0
    double none[3] = {0, 1, 1};
    // With no width above zero there is nothing to derive a substitute from, and the length is 0.
    EXPECT_DOUBLE_EQ(LabelEngine::LabelSizeFromCharSize(1, none), 0);
}

TEST_F(LabelLinesTest, QuickClipCutsToTheWindow) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    LE_Point* changed[2];
    LE_Point sf{}, sl{};
    // The y values reach across the window's height, but each x is negative, so the line misses
    // the window entirely. That gives null and a count of 0.
    std::vector<LE_Point> outside = {{-50, -50}, {-10, -60}, {-20, 2000}};
    int n = 3;
    EXPECT_EQ(e.quickClip(outside.data(), &n, changed, sf, sl), nullptr);
    EXPECT_EQ(n, 0);
    std::vector<LE_Point> across = {{-100, 500}, {500, 500}, {1500, 500}};
    // The count is both input and output, and the call above set it to 0.
    n = 3;
    LE_Point* first = e.quickClip(across.data(), &n, changed, sf, sl);
    ASSERT_EQ(first, &across[0]);
    EXPECT_EQ(n, 3);
    // The end vertices are overwritten in the caller's array: x = -100 becomes 0 and 1500 becomes
    // 1000. sf and sl keep the old points and changed holds the addresses, which is what it takes
    // to put them back.
    EXPECT_NEAR(across[0].x, 0, 1e-9);
    EXPECT_NEAR(across[2].x, 1000, 1e-9);
    EXPECT_EQ(sf.x, -100);
    EXPECT_EQ(sl.x, 1500);
    EXPECT_EQ(changed[0], &across[0]);
    EXPECT_EQ(changed[1], &across[2]);
}

TEST_F(LabelLinesTest, WorkArraysGrowWithRoomToSpare) {
    LabelEngine e(kLabelLinesWindow, 1, 1, nullptr, nullptr);
    ASSERT_TRUE(e.UpdateVertices0Memory(10));
    ASSERT_NE(e.vertices0(), nullptr);
    // Index 109 is the last entry when room for 10 comes with 100 spare.
    e.vertices0()[109] = LE_Point{1, 2}; // count + 100 entries
    EXPECT_TRUE(e.UpdateDoublesMemory(5000));
    // A negative count is refused with false before any memory is asked for.
    EXPECT_FALSE(e.UpdateFlagsMemory(-1));
    EXPECT_FALSE(e.UpdateCumulativeDistancesMemory(1 << 29)); // bounded, not attempted
}

} // namespace
