#include "Between.h"
#include "LabelEngine.h"
#include "LabelTempDirTest.h"
#include "kellutil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
const double kLabelStripsWindow[4] = {0, 0, 1000, 1000};

class LabelStripsTest : public LabelTempDirTest {};

struct Spec {
    int side, firstPos, endPos, mode;
};

std::vector<Spec> specsOf(const ThemeRec& t) {
    std::vector<Spec> out;
    for (const StripSpecRec* s = t.strips; s && s->priority; ++s)
        out.push_back(Spec{s->side, s->firstPos, s->endPos, s->mode});
    return out;
}

TEST_F(LabelStripsTest, SpecsFromPriorities) {
    struct Case {
        const char* what;
        int p[8];
        std::vector<Spec> want;
    } cases[] = {
        {"upper-left alone", {1, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 1, 4}}},
        {"ranks 1 2 1 on top", {2, 1, 2, 0, 0, 0, 0, 0}, {{0, 0, 2, 1}, {0, 1, 3, 0}}},
        {"all equal: one per side, by side",
         {1, 1, 1, 1, 1, 1, 1, 1},
         {{0, 0, 3, 0}, {1, 0, 3, 1}, {2, 0, 3, 1}, {3, 0, 3, 0}}},
        {"upper-right alone is offered on the right side",
         {0, 0, 1, 0, 0, 0, 0, 0},
         {{1, 2, 3, 4}}},
        {"none", {0, 0, 0, 0, 0, 0, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
        ThemeRec t{};
        int n = e.PreProcessPointStrips(&t, c.p, 0, nullptr);
        ASSERT_EQ(n, static_cast<int>(c.want.size())) << c.what;
        std::vector<Spec> got = specsOf(t);
        ASSERT_EQ(got.size(), c.want.size()) << c.what;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].side, c.want[i].side) << c.what << " " << i;
            EXPECT_EQ(got[i].firstPos, c.want[i].firstPos) << c.what << " " << i;
            EXPECT_EQ(got[i].endPos, c.want[i].endPos) << c.what << " " << i;
            EXPECT_EQ(got[i].mode, c.want[i].mode) << c.what << " " << i;
        }
        oruDelete(t.strips);
    }
}

TEST(FindStripsFromPriorities, RunsShareTheTurningPosition) {
    const int ranks[3] = {3, 1, 2};
    StripSpecRec out[3];
    ASSERT_EQ(LabelEngine::FindStripsFromPriorities(3, ranks, 12, 6, 0, out), 2);
    EXPECT_EQ(out[0].firstPos, 0);
    EXPECT_EQ(out[0].endPos, 2);
    EXPECT_EQ(out[0].mode, 0);
    EXPECT_EQ(out[0].priority, (3 << 12) + (4 * 6) / 2);
    EXPECT_EQ(out[1].firstPos, 1);
    EXPECT_EQ(out[1].endPos, 3);
    EXPECT_EQ(out[1].mode, 1);
}

TEST_F(LabelStripsTest, PreparationCodesAndAngles) {
    LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    ThemeRec t{};
    const double angles[3] = {-90, 720, 45};
    EXPECT_EQ(e.PreProcessPointStrips(&t, nullptr, 3, angles), 0);
    ASSERT_NE(t.angles, nullptr);
    EXPECT_DOUBLE_EQ(t.angles[0], 3 * M_PI / 2);
    EXPECT_DOUBLE_EQ(t.angles[1], 2 * M_PI); // subtracted once only
    EXPECT_DOUBLE_EQ(t.angles[2], M_PI / 4);
    EXPECT_EQ(t.angles[3], 99.0);
    oruDelete(t.angles);
    t.angles = nullptr;

    std::vector<double> many(256, 10.0);
    EXPECT_EQ(e.PreProcessPointStrips(&t, nullptr, 256, many.data()), -10);
    LabelEngine f(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    const int big[8] = {1, 256, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(f.PreProcessPointStrips(&t, big, 0, nullptr), -11);
    EXPECT_EQ(f.errorCode(), -11);
}

TEST_F(LabelStripsTest, RotatedCandidateAtAngleZeroStartsAtTheSymbolsRightSide) {
    LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    const double record[6] = {10, 20, 4, 30, 100, 100}; // symbol 10 high, 20 wide
    const double size[2] = {4, 30};
    StripRec s{};
    e.FindCornersForAngleStrip(0, record, size, s);
    EXPECT_NEAR(s.corners[0].x, 110, 1e-12);
    EXPECT_NEAR(s.corners[0].y, 98, 1e-12);
    EXPECT_NEAR(s.corners[1].x, 140, 1e-12);
    EXPECT_NEAR(s.corners[3].y, 102, 1e-12);
    // A circular symbol: the anchor lies on the circle.
    const double circle[6] = {10, -1, 4, 30, 100, 100};
    e.FindCornersForAngleStrip(M_PI / 2, circle, size, s);
    EXPECT_NEAR((s.corners[0].x + s.corners[3].x) / 2, 100, 1e-12);
    EXPECT_NEAR((s.corners[0].y + s.corners[3].y) / 2, 105, 1e-12);
}

// A scene of one point theme.
struct PointScene {
    PointScene(const int* priorities, int angleCount = 0, const double* angles = nullptr,
               WeightEnum weight = WeightHigh)
        : engine(kLabelStripsWindow, 1, 1, nullptr, nullptr) {
        engine.addNewTheme(WeightNone, weight, 0, false, false);
        theme = &engine.themes()[0];
        theme->type = ThemePoint;
        if (engine.PreProcessPointStrips(theme, priorities, angleCount, angles) == 0 && !angles)
            theme->position = PlaceOnTop;
    }
    // 0, 1 or 2; the label's box in window coordinates when placed.
    int place(double x, double y, double lw, double lh, double symbol = 0) {
        labels.push_back(LabelInfoRec{0, nullptr, nullptr, theme, 0, 1, 0});
        double record[6] = {symbol, symbol, lh, lw, x, y};
        int r = theme->position == PlaceOnTop
                    ? engine.CreatePointTopLabelStrips(record, false, &labels.back(),
                                                       static_cast<WeightEnum>(theme->labelWeight))
                    : engine.CreatePointLabelStrips(record, false, &labels.back(),
                                                    static_cast<WeightEnum>(theme->labelWeight));
        const LabelSegment& s = engine.placeRecord()->segments()[0];
        baseline = s;
        return r;
    }
    LabelEngine engine;
    ThemeRec* theme;
    std::deque<LabelInfoRec> labels; // owners of barriers keep their address
    LabelSegment baseline{};
};

TEST_F(LabelStripsTest, WithoutPrioritiesALabelIsCentredOnItsPoint) {
    PointScene s(nullptr);
    ASSERT_EQ(s.place(500, 400, 60, 10), 0);
    EXPECT_NEAR(s.baseline.start.x, 470, 1e-9);
    EXPECT_NEAR(s.baseline.start.y, 395, 1e-9);
    EXPECT_NEAR(s.baseline.end.x, 530, 1e-9);
    EXPECT_NEAR(s.baseline.end.y, 395, 1e-9);
}

TEST_F(LabelStripsTest, OverlappingPointLabelsAreMovedApartOrDropped) {
    // Any position: the second label finds another side.
    const int all[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    PointScene s(all);
    ASSERT_EQ(s.place(500, 500, 60, 10, 4), 0);
    LabelSegment a = s.baseline;
    ASSERT_EQ(s.place(510, 502, 60, 10, 4), 0);
    LabelSegment b = s.baseline;
    // Boxes from the horizontal baselines: [start.x, end.x] x [y, y + 10].
    bool overlap = a.start.x < b.end.x && b.start.x < a.end.x && a.start.y < b.start.y + 10 &&
                   b.start.y < a.start.y + 10;
    EXPECT_FALSE(overlap);
    // Only above: the second label has nowhere to go.
    const int above[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    PointScene t(above);
    ASSERT_EQ(t.place(500, 500, 60, 10, 4), 0);
    EXPECT_NEAR(t.baseline.start.x, 470, 1e-9);
    EXPECT_NEAR(t.baseline.start.y, 502, 1e-9);
    EXPECT_EQ(t.place(510, 502, 60, 10, 4), 2);
}

TEST_F(LabelStripsTest, HorizontalLabelLeftOfASymbolReadsLeftToRight) {
    const int left[8] = {0, 0, 0, 0, 0, 0, 0, 1};
    PointScene s(left);
    ASSERT_EQ(s.place(500, 500, 60, 10, 20), 0);
    EXPECT_NEAR(s.baseline.start.x, 430, 1e-9);
    EXPECT_NEAR(s.baseline.end.x, 490, 1e-9);
    EXPECT_NEAR(s.baseline.start.y, 495, 1e-9);
    EXPECT_NEAR(s.baseline.end.y, 495, 1e-9);
}

TEST_F(LabelStripsTest, ManyAnglesGrowTheStripTable) {
    std::vector<double> angles;
    for (int i = 0; i < 60; ++i)
        angles.push_back(6.0 * i);
    PointScene s(nullptr, static_cast<int>(angles.size()), angles.data());
    // The first angles (to the right and up) are blocked; the first free
    // direction in list order is taken.
    LE_Point box[2] = {{503, 490}, {700, 800}};
    ASSERT_EQ(s.engine.LABENG_addBarrier(BarrierBox, WeightHigh, box), 0);
    int r = s.place(500, 500, 40, 6, 4);
    EXPECT_GE(s.engine.stripCapacity(), 60);
    EXPECT_EQ(s.engine.errorCode(), 0);
    ASSERT_EQ(r, 0);
    // The label starts at the symbol and points away from the blocked side.
    EXPECT_LT(s.baseline.end.x, 503);
}

TEST_F(LabelStripsTest, AreaLabelsStayInsideTheWindow) {
    LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    e.addNewTheme(WeightNone, WeightHigh, 0, false, false);
    ThemeRec* t = &e.themes()[0];
    t->type = ThemeArea;
    LabelInfoRec label{0, nullptr, nullptr, t, 0, 1, 1};
    // Too near the left edge for a vertical strip through the point.
    double record[10] = {0, 0, 10, 40, 5, 500, 0, 450, 300, 550};
    ASSERT_EQ(e.CreateAreaLabelStrips(record, false, &label, WeightHigh), 0);
    const LabelSegment& s = e.placeRecord()->segments()[0];
    EXPECT_NEAR(s.start.y, 495, 1e-9); // horizontal through the point
    EXPECT_NEAR(s.end.y, 495, 1e-9);
    EXPECT_GE(s.start.x, 0);
    EXPECT_NEAR(s.end.x - s.start.x, 40, 1e-9);
    // A point in the middle takes the vertical strip (priority 2), centred.
    LabelInfoRec other{0, nullptr, nullptr, t, 0, 1, 2};
    double mid[10] = {0, 0, 10, 40, 700, 300, 650, 200, 750, 400};
    ASSERT_EQ(e.CreateAreaLabelStrips(mid, false, &other, WeightHigh), 0);
    const LabelSegment& m = e.placeRecord()->segments()[0];
    EXPECT_NEAR(m.start.x, 680, 1e-9);
    EXPECT_NEAR(m.start.y, 295, 1e-9);
    // The widened vertical stretch was written back.
    EXPECT_NEAR(mid[7], 195, 1e-9);
    EXPECT_NEAR(mid[9], 405, 1e-9);
}

TEST_F(LabelStripsTest, LabelsNeverCrossABarrierInARandomScene) {
    const int all[8] = {1, 2, 1, 2, 1, 2, 1, 2};
    PointScene s(all);
    RandomGenerator rnd(42);
    struct Box {
        double x0, y0, x1, y1;
    };
    std::vector<Box> fixed, placed;
    for (int i = 0; i < 15; ++i) {
        double x = rnd.RandomUniform(0, 900), y = rnd.RandomUniform(0, 900);
        Box b{x, y, x + rnd.RandomUniform(10, 100), y + rnd.RandomUniform(10, 100)};
        LE_Point c[2] = {{b.x0, b.y0}, {b.x1, b.y1}};
        ASSERT_EQ(s.engine.LABENG_addBarrier(BarrierBox, WeightHigh, c), 0);
        fixed.push_back(b);
    }
    // The conflict test lets a corner lie up to 1e-3 of a strip's width
    // inside its band (a label's height, or its width on a vertical strip;
    // below 80 here).
    const double eps = 0.08;
    auto overlaps = [&](const Box& a, const Box& b) {
        return a.x0 < b.x1 - eps && b.x0 < a.x1 - eps && a.y0 < b.y1 - eps && b.y0 < a.y1 - eps;
    };
    int count = 0;
    for (int i = 0; i < 2000; ++i) {
        double lw = rnd.RandomUniform(20, 80), lh = rnd.RandomUniform(6, 14);
        int r = s.place(rnd.RandomUniform(0, 1000), rnd.RandomUniform(0, 1000), lw, lh, 4);
        ASSERT_NE(r, 1);
        if (r != 0)
            continue;
        ++count;
        Box b{std::min(s.baseline.start.x, s.baseline.end.x), s.baseline.start.y,
              std::max(s.baseline.start.x, s.baseline.end.x), s.baseline.start.y + lh};
        ASSERT_GE(b.x0, -eps);
        ASSERT_LE(b.x1, 1000 + eps);
        ASSERT_GE(b.y0, -eps);
        ASSERT_LE(b.y1, 1000 + eps);
        for (const Box& f : fixed)
            ASSERT_FALSE(overlaps(b, f)) << i;
        for (const Box& p : placed)
            ASSERT_FALSE(overlaps(b, p))
                << i << " new " << b.x0 << "," << b.y0 << "," << b.x1 << "," << b.y1 << " old "
                << p.x0 << "," << p.y0 << "," << p.x1 << "," << p.y1;
        placed.push_back(b);
    }
    EXPECT_GT(count, 100);
}

} // namespace

namespace {

TEST_F(LabelStripsTest, AreaLabelLiesInsideItsPolygon) {
    LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    e.addNewTheme(WeightNone, WeightHigh, 0, false, false);
    ThemeRec* t = &e.themes()[0];
    t->type = ThemeArea;
    // An L-shaped ring, clockwise; its centroid lies outside the L's bars.
    const LE_Point ring[7] = {{100, 100}, {100, 600}, {300, 600}, {300, 300},
                              {700, 300}, {700, 100}, {100, 100}};
    double w[4] = {0, 0, 1000, 1000};
    Centroid c[5];
    int count = -1;
    e.CentroidOfRingInWindow(ring, 7, w, 1, count, c, 9);
    ASSERT_GE(count, 1);
    int placed = 0;
    std::vector<LabelInfoRec> labels(static_cast<size_t>(count),
                                     LabelInfoRec{0, nullptr, nullptr, t, 0, 1, 1});
    for (int i = 0; i < count; ++i) {
        if (!LabelEngine::InnerPoint(&c[i], ring, 7))
            continue;
        double record[10] = {
            0,           0,           12,          60,         c[i].point.x, c[i].point.y,
            c[i].box[0], c[i].box[1], c[i].box[2], c[i].box[3]};
        if (e.CreateAreaLabelStrips(record, false, &labels[i], WeightHigh) != 0)
            continue;
        ++placed;
        const LabelSegment& s = e.placeRecord()->segments()[0];
        const LE_Point corners[4] = {
            s.start, s.end, {s.end.x, s.end.y + 12}, {s.start.x, s.start.y + 12}};
        for (const LE_Point& p : corners)
            EXPECT_TRUE(Between::PointInPolygon(p, 7, ring)) << p.x << "," << p.y;
    }
    EXPECT_GE(placed, 1);
}

// A label box beside a circular symbol moves across its axis until it
// touches the circle: by the radius when it spans the centre's axis, by the
// circle's height at its nearer end otherwise, and not past the centre's
// axis when it lies beyond the circle.
TEST_F(LabelStripsTest, LabelsBesideACircleAreMovedToTouchIt) {
    LabelEngine e(kLabelStripsWindow, 1, 1, nullptr, nullptr);
    const double r = 10, d = r / std::sqrt(2.0);
    e.setSymbol(LE_Point{100, 100}, r);
    double size[2] = {8, 30};
    auto box = [](double x0, double y0, double x1, double y1) {
        return std::vector<LE_Point>{LE_Point{x0, y0}, LE_Point{x1, y0}, LE_Point{x1, y1},
                                     LE_Point{x0, y1}};
    };
    struct Case {
        std::vector<LE_Point> in;
        bool horizontal;
        double x0, y0; // expected lower-left corner after the move
    } cases[] = {
        // Above, spanning the centre: its bottom at y + r.
        {box(85, 100 + d, 115, 108 + d), true, 85, 110},
        // Below, spanning the centre: its top at y - r.
        {box(85, 92 - d, 115, 100 - d), true, 85, 82},
        // Above and to the right, starting at x + 6: the circle's height
        // there is 8.
        {box(106, 100 + d, 136, 108 + d), true, 106, 108},
        // Above, wholly beyond the circle: down to the centre's axis.
        {box(120, 130, 150, 138), true, 120, 100},
        // Right of the symbol on a vertical axis, spanning the centre's y.
        {box(100 + d, 85, 130 + d, 115), false, 110, 85},
        // Left of it, starting 6 below the centre: the circle's half width
        // there is 8.
        {box(70 - d, 106, 100 - d, 136), false, 62, 106},
    };
    for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        std::vector<LE_Point> b = cases[k].in;
        const double w = b[2].x - b[0].x, h = b[2].y - b[0].y;
        e.AdjustOrthoPointLabelsWithCircularSymbols(b.data(), size, cases[k].horizontal);
        EXPECT_NEAR(b[0].x, cases[k].x0, 1e-9) << k;
        EXPECT_NEAR(b[0].y, cases[k].y0, 1e-9) << k;
        EXPECT_NEAR(b[2].x - b[0].x, w, 1e-9) << k; // the size stays
        EXPECT_NEAR(b[2].y - b[0].y, h, 1e-9) << k;
    }
    // Without a circular symbol nothing moves.
    e.setSymbol(LE_Point{100, 100}, 0);
    std::vector<LE_Point> b = box(85, 120, 115, 128);
    e.AdjustOrthoPointLabelsWithCircularSymbols(b.data(), size, true);
    EXPECT_EQ(b[0].y, 120);
}

} // namespace
