/*
 * Checks the geometry and ordering steps that lead to label candidates. The area tests clip rings
 * to the engine's window through the centroids helper and compare the resulting points and boxes,
 * while the InnerPoint tests shift a single candidate along its horizontal line into a ring.
 * Further tests insert bare candidates, without stored points, to see how the list sorts them and
 * how a theme is grouped into ratios. The last test measures line pieces with the static size
 * functions, which need no engine.
 */
#include "Between.h"
#include "LabelEngine.h"
#include "LabelTempDirTest.h"
#include "kellutil.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class LabelAreaTest : public LabelTempDirTest {};

const double kLabelAreaWindow[4] = {0, 0, 100, 100};

// Runs the engine on a ring and returns the centroids it reports. The window goes in as a writable
// copy, so that the helper can also check that it is handed back as it was. There is room for five
// results, the most a ring may give.
std::vector<Centroid> centroids(LabelEngine& e, const std::vector<LE_Point>& ring,
                                int orientation) {
    double w[4] = {e.window()[0], e.window()[1], e.window()[2], e.window()[3]};
    Centroid out[5];
    int count = -1;
    e.CentroidOfRingInWindow(ring.data(), static_cast<int>(ring.size()), w, orientation, count, out,
                             9);
    // The window comes back unchanged.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w[i], e.window()[i]);
    return std::vector<Centroid>(out, out + count);
}

// The ring goes up, right, down and left, which is clockwise with y pointing up. The area comes
// out positive, 40 x 40 = 1600, and the box is in the order xmin, ymin, xmax, ymax.
TEST_F(LabelAreaTest, ClockwiseSquareGivesItsCentre) {
    LabelEngine e(kLabelAreaWindow, 1, 1, nullptr, nullptr);
    std::vector<LE_Point> cw = {{20, 20}, {20, 60}, {60, 60}, {60, 20}, {20, 20}};
    std::vector<Centroid> c = centroids(e, cw, 1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].point.x, 40, 1e-9);
    EXPECT_NEAR(c[0].point.y, 40, 1e-9);
    EXPECT_NEAR(c[0].area, 1600, 1e-9);
    const double box[4] = {20, 20, 60, 60};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c[0].box[i], box[i], 1e-9);
    // The same ring counter-clockwise is a hole for orientation 1.
    std::vector<LE_Point> ccw(cw.rbegin(), cw.rend());
    EXPECT_TRUE(centroids(e, ccw, 1).empty());
    // Orientation 2 accepts the counter-clockwise ring that orientation 1 has just rejected.
    EXPECT_EQ(centroids(e, ccw, 2).size(), 1u);
}

TEST_F(LabelAreaTest, LabelPointIsTheClippedCentroidToTheLastBit) {
    // Convex rings: the label point is the clipped centroid itself, which
    // must come out as summing the ring vertex by vertex through the window.
    LabelEngine e(kLabelAreaWindow, 1, 1, nullptr, nullptr);
    // A plain ring, the same ring with repeated vertices, the window itself, a ring reaching past
    // the bottom, top and right borders, and one with a spur to x = -1e-300, barely outside the
    // left border.
    const std::vector<std::vector<LE_Point>> rings = {
        {{10.1, 10.3}, {10.7, 80.9}, {70.3, 90.1}, {90.7, 30.3}, {10.1, 10.3}},
        {{10.1, 10.3},
         {10.1, 10.3},
         {10.7, 80.9},
         {70.3, 90.1},
         {70.3, 90.1},
         {90.7, 30.3},
         {10.1, 10.3}},
        {{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},
        {{50.3, -20.1}, {10.7, 60.9}, {60.3, 120.7}, {130.1, 50.3}, {50.3, -20.1}},
        {{20.5, 20.5}, {20.5, 70.25}, {-1e-300, 70.25}, {60.5, 70.25}, {60.5, 20.5}, {20.5, 20.5}},
    };
    for (size_t r = 0; r < rings.size(); ++r) {
        const std::vector<LE_Point>& ring = rings[r];
        CentroidHandle h;
        // The handle is set up with the window, takes the vertices in ring order including the
        // closing one, and is then finished. The finishing call returns the area, and the point
        // and box are read only after it.
        Between::iniCentroid(&h, e.window());
        for (const LE_Point& p : ring)
            Between::addCentroid(&h, p);
        const double area = Between::finalCentroid(&h);
        std::vector<Centroid> c = centroids(e, ring, 1);
        ASSERT_EQ(c.size(), 1u) << r;
        // Compared for equality, not closeness: a faster path through the engine must give the
        // same bits, so even adding the terms in another order could fail here.
        EXPECT_EQ(c[0].point.x, h.point.x) << r;
        EXPECT_EQ(c[0].point.y, h.point.y) << r;
        EXPECT_EQ(c[0].area, area) << r;
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(c[0].box[i], h.box[i]) << r;
    }
}

// No vertex lies in the window and no edge crosses it, so the result has to come from the ring
// enclosing the window. The clipped shape is then the whole window.
TEST_F(LabelAreaTest, RingAroundTheWindowGivesTheWindowCentre) {
    LabelEngine e(kLabelAreaWindow, 1, 1, nullptr, nullptr);
    std::vector<LE_Point> ring = {{-50, -50}, {-50, 150}, {150, 150}, {150, -50}, {-50, -50}};
    std::vector<Centroid> c = centroids(e, ring, 1);
    ASSERT_EQ(c.size(), 1u);
    EXPECT_NEAR(c[0].point.x, 50, 1e-9);
    EXPECT_NEAR(c[0].point.y, 50, 1e-9);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c[0].box[i], kLabelAreaWindow[i], 1e-9);
}

TEST_F(LabelAreaTest, HorseshoeSplitsTheWindowIntoItsTwoBars) {
    LabelEngine e(kLabelAreaWindow, 1, 1, nullptr, nullptr);
    // Opening to the right; its closed side lies left of the window.
    std::vector<LE_Point> ring = {{-50, 10}, {-50, 90}, {150, 90}, {150, 70}, {-20, 70},
                                  {-20, 30}, {150, 30}, {150, 10}, {-50, 10}};
    std::vector<Centroid> c = centroids(e, ring, 1);
    // Inside the window only the bars from y = 10 to 30 and from y = 70 to 90 remain, each 100
    // wide. Their centres are (50, 20) and (50, 80), and the lower one is expected first.
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0].point.y, 20, 1e-9);
    EXPECT_NEAR(c[1].point.y, 80, 1e-9);
    for (const Centroid& k : c)
        EXPECT_NEAR(k.point.x, 50, 1e-9);
}

TEST_F(LabelAreaTest, ManyPiecesNeverGiveMoreThanFive) {
    LabelEngine e(kLabelAreaWindow, 1, 1, nullptr, nullptr);
    // A comb of 8 teeth hanging from a bar above the window.
    std::vector<LE_Point> ring = {{0, 200}, {100, 200}};
    // Each tooth is 6 wide and reaches down to y = 10; for k = 7 it spans x = 90.5 to 96.5. The
    // bar at y = 200 is cut away by the window, which leaves 8 separate pieces for 5 places.
    for (int k = 7; k >= 0; --k) {
        double x0 = 12.5 * k + 3, x1 = 12.5 * k + 9;
        ring.push_back({x1, 200});
        ring.push_back({x1, 10});
        ring.push_back({x0, 10});
        ring.push_back({x0, 200});
    }
    ring.push_back({0, 200});
    // Ordered so that the ring runs clockwise.
    std::vector<LE_Point> cw(ring.rbegin(), ring.rend());
    std::vector<Centroid> c = centroids(e, cw, 0);
    EXPECT_GE(c.size(), 1u);
    EXPECT_LE(c.size(), 5u);
}

// One row of the test below. The result is the expected return value and x the expected new
// position; y must stay that of the start. The box values count only where the result is nonzero.
struct InnerCase {
    const char* what;
    LE_Point start;
    int result;
    double x, boxXmin, boxXmax, boxYmin, boxYmax;
};

// The line y = 40 crosses the square at x = 20 and x = 60, so the candidate lands in the middle,
// at 40, whether it starts inside, outside or on the edge. The line y = 90 passes above the
// square: the call returns 0 and leaves x alone.
TEST(InnerPoint, MovesTheCandidateIntoTheRing) {
    const LE_Point square[5] = {{20, 20}, {20, 60}, {60, 60}, {60, 20}, {20, 20}};
    const InnerCase cases[] = {
        {"inside", {30, 40}, 1, 40, 20, 60, 20, 60},
        {"outside on the left", {10, 40}, 1, 40, 20, 60, 20, 60},
        {"outside on the right", {80, 40}, 1, 40, 20, 60, 20, 60},
        {"on the left edge", {20, 40}, 1, 40, 20, 60, 20, 60},
        {"on a line that misses the ring", {30, 90}, 0, 30, 0, 0, 0, 0},
    };
    for (const InnerCase& k : cases) {
        Centroid c{};
        c.point = k.start;
        const double win[4] = {0, 0, 100, 100};
        // The box starts out as the full window, so the later checks show that the call has
        // narrowed it to the ring.
        for (int i = 0; i < 4; ++i) {
            c.window[i] = win[i];
            c.box[i] = win[i];
        }
        EXPECT_EQ(LabelEngine::InnerPoint(&c, square, 5), k.result) << k.what;
        if (k.result) {
            EXPECT_NEAR(c.point.x, k.x, 1e-9) << k.what;
            EXPECT_NEAR(c.point.y, k.start.y, 1e-9) << k.what;
            EXPECT_NEAR(c.box[0], k.boxXmin, 1e-9) << k.what;
            EXPECT_NEAR(c.box[2], k.boxXmax, 1e-9) << k.what;
            EXPECT_NEAR(c.box[1], k.boxYmin, 1e-9) << k.what;
            EXPECT_NEAR(c.box[3], k.boxYmax, 1e-9) << k.what;
        } else {
            EXPECT_EQ(c.point.x, k.start.x) << k.what;
        }
    }
}

TEST(InnerPoint, OnTheBoundaryMovesIntoTheAdjacentInterior) {
    // Two bars side by side sharing the edge x = 40: [10, 40] and [40, 90]
    // as one ring with a slit; a point on x = 40 moves into the wider one.
    const LE_Point ring[9] = {{10, 0},  {10, 50}, {40, 50}, {40, 10}, {40, 50},
                              {90, 50}, {90, 0},  {10, 0},  {10, 0}};
    Centroid c{};
    c.point = LE_Point{40, 30};
    const double win[4] = {0, 0, 100, 100};
    for (int i = 0; i < 4; ++i) {
        c.window[i] = win[i];
        c.box[i] = win[i];
    }
    // On the line y = 30 the spans are 10 to 40 and 40 to 90, 30 and 50 wide. The bounds below are
    // strict, so a point left on the slit or put on the right edge fails. The ring also repeats
    // its closing vertex.
    ASSERT_EQ(LabelEngine::InnerPoint(&c, ring, 9), 1);
    EXPECT_GT(c.point.x, 40);
    EXPECT_LT(c.point.x, 90);
}

// A box that merely touches a border counts as outside, and so does the box of a single point. A
// box without width but with some height still counts as inside, otherwise vertical lines would be
// lost.
TEST_F(LabelAreaTest, WindowTests) {
    const double win[4] = {10, 20, 110, 220};
    LabelEngine e(win, 1, 1, nullptr, nullptr);
    struct Case {
        LabelEngine::ShapeBox box;
        int outside;
    } cases[] = {
        {{20, 30, 40, 50}, 0},   // inside
        {{0, 0, 10, 300}, 1},    // touches the left border only
        {{110, 30, 200, 50}, 1}, // touches the right border only
        {{20, 220, 40, 300}, 1}, // touches the top
        {{50, 50, 50, 50}, 1},   // a single point's box
        {{0, 0, 500, 500}, 0},   // around the window
        {{50, 60, 50, 90}, 0},   // a vertical line inside
        {{-5, 0, 10.5, 21}, 0},  // overlaps a corner
    };
    for (const Case& c : cases)
        EXPECT_EQ(e.isShapeOutsideWindow(c.box), c.outside)
            << c.box.xmin << "," << c.box.ymin << "," << c.box.xmax << "," << c.box.ymax;
    // p is a corner of the window and q lies outside. Border points count as in, unlike for boxes.
    // With true as the second argument the answer is reversed, giving 0 for p and 1 for q.
    LE_Point p{10, 220}, q{0, 0};
    EXPECT_EQ(e.isPointInWindow(&p, false), 1);
    EXPECT_EQ(e.isPointInWindow(&p, true), 0);
    EXPECT_EQ(e.isPointInWindow(&q, true), 1);
}

// Texts of the label list in order.
std::vector<std::u16string> listOrder(LabelEngine& e) {
    std::vector<std::u16string> out;
    SkipList<LabelInfoRec>& l = e.labelList();
    for (SkipNode n = l.FirstNode(); n != l.Head(); n = l.Link(n, 0)) {
        const LabelInfoRec* r = SkipList<LabelInfoRec>::Data(n);
        // The sequence is appended as a single digit, so this works for 0 to 9 only. It tells
        // apart candidates with the same text.
        out.push_back(std::u16string(r->text) + u"#" + static_cast<char16_t>(u'0' + r->sequence));
    }
    return out;
}

TEST_F(LabelAreaTest, LabelListOrder) {
    LabelEngine e(kLabelAreaWindow, 3, 1, nullptr, nullptr);
    ThemeRec* t = e.themes();
    t[0].type = ThemePoint;
    t[1].type = ThemeLine;
    t[1].howMany = LabelsPerName;
    t[2].type = ThemeArea;
    t[2].howMany = LabelsPerShape;
    // The record id 0 is a filler, as only the order in the list matters here and no points are
    // read.
    auto add = [&](int theme, const char16_t* text, double key, int seq) {
        LabelInfoRec r{key, e.addName(text), nullptr, &t[theme], 0, 1, seq};
        ASSERT_NE(e.insertLabel(r), nullptr);
    };
    // Arrival order differs from the list order.
    add(2, u"bb", 1, 5);
    add(2, u"bb", 1, 3);
    add(2, u"aa", 9, 5);
    add(1, u"Lane", 1, 1);
    add(1, u"Road", 3, 2);
    add(1, u"Lane", 4, 3);
    add(0, u"Villages", 0, 4);
    add(0, u"Town", 0, 6);
    add(0, u"City", 0, 7);
    // Themes come first, in array order, whatever the arrival. Among the points, 4-letter names
    // precede the 8-letter one, and City, added after Town, goes before it. Among the areas, bb#3
    // leads by its sequence; within sequence 5 the key 9 of aa beats the key 1 of bb.
    std::vector<std::u16string> want = {
        // Points: shorter first; equal keys: the later arrival first.
        u"City#7", u"Town#6", u"Villages#4",
        // Lines: by text, then the larger key first.
        u"Lane#3", u"Lane#1", u"Road#2",
        // Areas, one label per shape: by sequence, then key.
        u"bb#3", u"aa#5", u"bb#5"};
    EXPECT_EQ(listOrder(e), want);
}

// The four line candidates form three groups by text. Each group is represented by its first
// candidate, the one with the largest key, so "A" counts with 5 and not 3. The groups are returned
// by rising ratio: 1, 5, 9.
TEST_F(LabelAreaTest, RatiosGroupTheThemeAndGrowPastTheirRoom) {
    LabelEngine e(kLabelAreaWindow, 2, 1, nullptr, nullptr);
    ThemeRec* t = e.themes();
    t[0].type = ThemeLine;
    t[0].howMany = LabelsPerName;
    t[1].type = ThemePoint;
    auto add = [&](int theme, const char16_t* text, double key, int seq) {
        LabelInfoRec r{key, e.addName(text), nullptr, &t[theme], 0, 1, seq};
        ASSERT_NE(e.insertLabel(r), nullptr);
    };
    add(0, u"A", 5, 1);
    add(0, u"A", 3, 2);
    add(0, u"B", 9, 3);
    add(0, u"C", 1, 4);
    add(1, u"P", 0, 5);
    SkipListIterator<LabelInfoRec> it(&e.labelList());
    it.Reset(RESET_BEFORE_FIRST);
    it.Next();
    int count = 0;
    // The iterator has to stand on the theme's first candidate. Room for one entry is asked for,
    // and three groups make the array grow.
    LabelEngine::LabelRatio* r = e.findLabelRatios(it, 1, &t[0], &count);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(count, 3);
    const char16_t* want[3] = {u"C", u"A", u"B"};
    const float keys[3] = {1, 5, 9};
    for (int i = 0; i < 3; ++i) {
        const LabelInfoRec* first = SkipList<LabelInfoRec>::Data(r[i].node);
        EXPECT_EQ(std::u16string(first->text), want[i]);
        EXPECT_EQ(r[i].ratio, keys[i]);
    }
    // An entry with a null node follows the last group and is not included in the count.
    EXPECT_EQ(r[3].node, nullptr);
    // The iterator stands on the next theme's first candidate.
    ASSERT_NE(it.Element(), nullptr);
    EXPECT_EQ(it.Element()->theme, &t[1]);
    // The array belongs to the caller and has to be released here.
    oruDelete(r);
}

// arcLen2Fun gives the larger of the squared chord and the largest squared distance of an inner
// point from the chord, and sets far to the point that decided it. For bent the chord gives 100
// and the point (5, 20) gives 400.
TEST(PieceSizes, SpreadAndLength) {
    const LE_Point straight[2] = {{0, 0}, {10, 0}};
    const LE_Point bent[3] = {{0, 0}, {5, 20}, {10, 0}};
    const LE_Point* far = nullptr;
    EXPECT_DOUBLE_EQ(LabelEngine::arcLen2Fun(straight, 2, &far), 100);
    EXPECT_EQ(far, &straight[1]);
    EXPECT_DOUBLE_EQ(LabelEngine::arcLen2Fun(bent, 3, &far), 400);
    EXPECT_EQ(far, &bent[1]);
    // An inner point beyond the chord's end measures to that end.
    const LE_Point hook[3] = {{0, 0}, {-30, 0}, {10, 0}};
    // The nearest spot on the chord to (-30, 0) is its start (0, 0), so the distance squared is
    // 900, against 100 for the chord.
    EXPECT_DOUBLE_EQ(LabelEngine::arcLen2Fun(hook, 3, &far), 900);
    EXPECT_DOUBLE_EQ(LabelEngine::arcLengthFun(bent, 3), 2 * std::sqrt(425.0));
    const double size[2] = {5, 10};
    // Above the line, the size is the squared spread over the squared label width, 400 / 100 = 4.
    // Horizontally on top, it is the path length over the width, about 41.23 / 10 = 4.12.
    EXPECT_DOUBLE_EQ(LabelEngine::lineObjectSize(bent, 3, size, PlaceAbove), 4);
    EXPECT_DOUBLE_EQ(LabelEngine::lineObjectSize(bent, 3, size, PlaceOnTopHorizontal),
                     2 * std::sqrt(425.0) / 10);
}

} // namespace
