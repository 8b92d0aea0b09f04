/*
 * Places labels at the ends of lines and compares the baseline with coordinates worked out by
 * hand. placeAtEnd builds an engine, a line theme and a line record for one label and returns the
 * result code with the baseline. The 15 priorities form three rows of five positions, indexed row
 * * 5 + position, and 0 leaves a position unused. The last tests look at how priorities become
 * strip specs and which are refused.
 */
#include "LabelEngine.h"
#include "LabelTempDirTest.h"
#include "kellutil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const double kWindow[4] = {0, 0, 1000, 1000};

class LabelLineEndsTest : public LabelTempDirTest {};

// Places a label of height 10 and width 100 with side gap 4 and end gap 6
// at an end of the line; the placed baseline.
struct Placed {
    int result;
    LabelSegment seg;
};

Placed placeAtEnd(LabelPositionEnum position, const int* priorities, std::vector<LE_Point> line) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName, position, false,
                                  priorities);
    EXPECT_EQ(t, 0);
    LabelInfoRec c{};
    c.theme = &e.themes()[0];
    c.text = e.addName(u"End");
    // Two leading pairs, (side gap, end gap) and (height, width), precede the vertices. The count
    // passed to the engine is line.size(), without these two.
    std::vector<LE_Point> r = {{4, 6}, {10, 100}};
    r.insert(r.end(), line.begin(), line.end());
    Placed p{};
    p.result =
        e.CreateLineLabelStrips(r.data(), static_cast<int>(line.size()), false, &c, WeightHigh);
    // Copied by value, because the engine and its record are destroyed on return. It describes a
    // label only when result is 0.
    p.seg = e.placeRecord()->segments()[0];
    return p;
}

TEST_F(LabelLineEndsTest, GroupBeyondTheEndIsCentredOnTheAxis) {
    int pr[15] = {};
    pr[5 + 3] = 1; // row 1 (on the line), position 3
    Placed p = placeAtEnd(PlaceAtEndOnTop, pr, {{100, 500}, {400, 500}});
    ASSERT_EQ(p.result, 0);
    // The label starts half the end gap beyond the last vertex, 400 + 3 = 403, and runs 100 to
    // 503. Its baseline lies half the height below the axis, 500 - 5 = 495.
    EXPECT_NEAR(p.seg.start.x, 403, 1e-9);
    EXPECT_NEAR(p.seg.end.x, 503, 1e-9);
    EXPECT_NEAR(p.seg.start.y, 495, 1e-9);
    EXPECT_NEAR(p.seg.end.y, 495, 1e-9);
}

TEST_F(LabelLineEndsTest, AboveTheLastLabelLengthOnEitherDirection) {
    int pr[15] = {};
    pr[1] = 1; // row 0 (above), position 1
    struct Case {
        const char* what;
        std::vector<LE_Point> line;
        double x0, x1;
    } cases[] = {
        {"running right", {{100, 500}, {400, 500}}, 297, 397},
        {"running left", {{400, 500}, {100, 500}}, 103, 203},
    };
    for (const Case& k : cases) {
        Placed p = placeAtEnd(PlaceAtEndAbove, pr, k.line);
        ASSERT_EQ(p.result, 0) << k.what;
        // Running right, the label ends at 400 - 3 = 397 and starts 100 earlier. Running left, the
        // last vertex is x = 100 and the label covers 103 to 203. The baseline reads from left to
        // right in both cases.
        EXPECT_NEAR(p.seg.start.x, k.x0, 1e-9) << k.what;
        EXPECT_NEAR(p.seg.end.x, k.x1, 1e-9) << k.what;
        // Half the side gap of 4 above the line.
        EXPECT_NEAR(p.seg.start.y, 502, 1e-9) << k.what; // above on the map
    }
}

TEST_F(LabelLineEndsTest, EndOutsideTheWindowGivesNoStripThere) {
    int pr[15] = {};
    pr[5 + 3] = 1;
    Placed p = placeAtEnd(PlaceAtEndOnTop, pr, {{100, 500}, {1400, 500}});
    // The only permitted end lies at x = 1400, outside the window, so the label is not placed and
    // the code is 2.
    EXPECT_EQ(p.result, 2);
    Placed q = placeAtEnd(PlaceAtEitherEndOnTop, pr, {{300, 500}, {1400, 500}});
    EXPECT_EQ(q.result, 0); // the start still gets its label, beyond it
    // Beyond the start at x = 300 the label covers 197 to 297. Taking the larger and smaller x
    // leaves the baseline's direction open.
    EXPECT_NEAR(std::fmax(q.seg.start.x, q.seg.end.x), 297, 1e-9);
    EXPECT_NEAR(std::fmin(q.seg.start.x, q.seg.end.x), 197, 1e-9);
}

TEST_F(LabelLineEndsTest, SpecsFromPriorities) {
    LabelEngine e(kWindow, 4, 1, nullptr, nullptr);
    // Both ends with 12 used positions: at most 9 specs.
    int many[15] = {1, 2, 3, 4, 0, 2, 3, 1, 2, 0, 4, 3, 2, 1, 0};
    int t = e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName,
                                  PlaceAtEitherEndAbove, false, many);
    ASSERT_EQ(t, 0);
    int n = 0;
    // An entry with priority 0 closes the list of specs.
    while (e.themes()[t].strips[n].priority != 0)
        ++n;
    EXPECT_GT(n, 0);
    EXPECT_LE(n, 9);
    // Only row 1 position 3: the group alone, its middle run.
    int one[15] = {};
    // Index 8 is 1 * 5 + 3.
    one[8] = 1;
    ThemeRec theme{};
    theme.position = PlaceAtEndOnTop;
    ASSERT_EQ(e.PreProcessEndOfLineStrips(&theme, one), 1);
    EXPECT_EQ(theme.strips[0].side, 3);
    EXPECT_EQ(theme.strips[0].firstPos, 1);
    EXPECT_EQ(theme.strips[0].endPos, 3);
    // This theme is a local record that the engine does not know, so its specs have to be freed
    // here.
    oruDelete(theme.strips);
    // No priorities: no specs, and the theme is refused.
    int none[15] = {};
    EXPECT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName,
                                    PlaceAtEndAbove, false, none),
              -12);
}

TEST_F(LabelLineEndsTest, PriorityOf256IsRefused) {
    LabelEngine e(kWindow, 1, 1, nullptr, nullptr);
    int pr[15] = {};
    // Index 3 is row 0, position 3. The code is returned and also kept in errorCode().
    pr[3] = 256;
    EXPECT_EQ(e.LABENG_newLineTheme(WeightHigh, WeightHigh, 0, false, LabelsPerName,
                                    PlaceAtEndAbove, false, pr),
              -11);
    EXPECT_EQ(e.errorCode(), -11);
}

} // namespace
