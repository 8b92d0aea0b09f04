/*
 * Tests how a free stretch on a strip is chosen and what placing a label there leaves behind. The
 * first half builds strips by hand with makeStrip and follows the choice in steps:
 * BestIntervalCompare judges one stretch, FindBestFeasableInterval searches the strips, and
 * PlaceStraightLabelInBestInterval narrows the winner to the label. The second half places labels
 * centred on points, mostly through TopScene, and checks result codes, index boxes and baseline
 * coordinates.
 */
#include "LabelEngine.h"
#include "LabelTempDirTest.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>
#include <vector>

namespace {

const double kLabelPlacementWindow[4] = {0, 0, 1000, 1000};

class LabelPlacementTest : public LabelTempDirTest {};

// A horizontal strip of length len with the given blocked intervals.
void makeStrip(StripRec& s, double len, int mode, double L, int priority,
               const std::vector<BarrierInterval>& blocked) {
    s.corners[0] = LE_Point{0, 0};
    s.corners[1] = LE_Point{len, 0};
    s.corners[2] = LE_Point{len, 10};
    s.corners[3] = LE_Point{0, 10};
    s.mode = mode;
    s.labelLength = L;
    s.priority = priority;
    s.kind = 2;
    s.horizontalAxis = true;
    // The preferred place is the middle of the strip: length 100 and label 20 give 40 to 60.
    s.prefStart = (len - L) / 2;
    s.prefEnd = s.prefStart + L;
    // Has to come before the loop, which appends at intervalEnd. s.intervals must already point at
    // storage, and the caller keeps the number of blocked intervals within s.capacity.
    LabelEngine::resetStripIntervals(&s);
    for (const BarrierInterval& iv : blocked)
        *s.intervalEnd++ = iv;
}

TEST_F(LabelPlacementTest, JudgingStretchesByMode) {
    LabelEngine e(kLabelPlacementWindow, 1, 1, nullptr, nullptr);
    // Collecting for a label 10 high sets the tolerance to 1e-5.
    makeStrip(e.strips()[0], 100, 0, 20, 1, {});
    LE_Point enc[4] = {{0, 0}, {100, 0}, {100, 10}, {0, 10}};
    const double size[2] = {10, 20};
    ASSERT_TRUE(e.FindStripBarriers(enc, 1, false, nullptr, size, WeightHigh, 0));
    ASSERT_DOUBLE_EQ(e.conflictEps(), 1e-5);
    struct Offer {
        double start, end;
        int result;
    };
    // Results are 0 for no better, 1 for better and 2 for perfect. Mode 0 wants the earliest
    // start, mode 1 the latest end, mode 2 the least distance from the preferred place, mode 3 the
    // longest stretch, and mode 4 accepts only the whole strip. In mode 2, [45, 90] misses [40,
    // 60] by 5 and so does [0, 55], a tie that keeps the earlier one. Mode 7 takes both offers
    // here.
    struct Case {
        int mode;
        std::vector<Offer> offers;
    } cases[] = {
        {0, {{10, 50, 1}, {20, 60, 0}, {5, 40, 1}, {0, 30, 2}}},
        {1, {{0, 50, 1}, {0, 40, 0}, {0, 55, 1}, {10, 100, 2}}},
        {2, {{50, 90, 1}, {45, 90, 1}, {0, 55, 0}, {30, 70, 2}}}, // preferred [40, 60]
        {3, {{10, 30, 1}, {50, 60, 0}, {40, 80, 1}, {0, 100, 2}}},
        {4, {{0, 90, 0}, {10, 100, 0}, {0, 100, 2}}},
        {7, {{10, 20, 1}, {30, 40, 1}}},
    };
    for (const Case& c : cases) {
        StripRec s{};
        std::vector<BarrierInterval> room(10);
        s.intervals = room.data();
        s.capacity = 10;
        makeStrip(s, 100, c.mode, 20, 1, {});
        // Shared by a case's offers, so each is judged against the best one before it and their
        // order matters.
        BestInterval best{};
        for (const Offer& o : c.offers) {
            EXPECT_EQ(e.BestIntervalCompare(best, s, o.start, o.end), o.result)
                << "mode " << c.mode << " [" << o.start << ", " << o.end << "]";
            if (o.result) {
                EXPECT_EQ(best.start, o.start);
                EXPECT_EQ(best.strip, &s);
            }
        }
    }
}

// The mode decides where the label goes in a longer stretch: 0 keeps the start, 1 the end, 3 the
// middle, and 4 leaves the stretch as it is. Mode 2 moves as near as possible to [40, 60]: [10,
// 50] gives 30 to 50, [50, 90] gives 50 to 70, and [10, 90] allows the preferred place itself.
TEST(PlaceStraightLabelInBestInterval, NarrowsToTheLabel) {
    struct Case {
        int mode;
        double start, end;
        double wantStart, wantEnd;
    } cases[] = {
        {0, 10, 50, 10, 30}, {1, 10, 50, 30, 50}, {2, 10, 50, 30, 50}, {2, 50, 90, 50, 70},
        {2, 10, 90, 40, 60}, {3, 10, 50, 20, 40}, {4, 10, 50, 10, 50},
    };
    for (const Case& c : cases) {
        StripRec s{};
        BarrierInterval room[2];
        s.intervals = room;
        s.capacity = 2;
        makeStrip(s, 100, c.mode, 20, 1, {});
        BestInterval best{c.start, c.end, 0, &s, 0};
        LabelEngine::PlaceStraightLabelInBestInterval(best);
        EXPECT_DOUBLE_EQ(best.start, c.wantStart) << c.mode << " " << c.start;
        EXPECT_DOUBLE_EQ(best.end, c.wantEnd) << c.mode << " " << c.start;
    }
}

TEST_F(LabelPlacementTest, AStretchExactlyOneLabelLongIsUsable) {
    struct Case {
        double L;
        bool found;
    } cases[] = {{20, true}, {20.5, false}};
    for (const Case& c : cases) {
        LabelEngine e(kLabelPlacementWindow, 1, 1, nullptr, nullptr);
        StripRec& s = e.strips()[0];
        // The blocked parts leave just the stretch from 30 to 50. A label of 20 fills it exactly;
        // one of 20.5 finds nothing.
        makeStrip(s, 100, 0, c.L, 1, {{0, 30, 3}, {50, 100, 3}});
        BestInterval best{};
        EXPECT_EQ(e.FindBestFeasableInterval(WeightHigh, 1, best), c.found) << c.L;
        if (c.found) {
            EXPECT_DOUBLE_EQ(best.start, 30);
            EXPECT_DOUBLE_EQ(best.end, 50);
            EXPECT_EQ(best.level, 0);
        }
    }
}

TEST_F(LabelPlacementTest, StripsOfEqualPriorityCompeteAndBetterGroupsWin) {
    LabelEngine e(kLabelPlacementWindow, 1, 1, nullptr, nullptr);
    // Mode 2, preferred [40, 60]; the first strip's free stretch [70, 100]
    // misses it by 30, the second's [65, 100] by 25.
    makeStrip(e.strips()[0], 100, 2, 20, 3, {{0, 70, 3}});
    makeStrip(e.strips()[1], 100, 2, 20, 3, {{0, 65, 3}});
    makeStrip(e.strips()[2], 100, 2, 20, 1, {}); // perfect, but ranked lower
    BestInterval best{};
    // The two strips of priority 3 are compared with each other first. Since they offer a usable
    // stretch, the strip of priority 1 does not win, although it is entirely free.
    ASSERT_TRUE(e.FindBestFeasableInterval(WeightHigh, 3, best));
    EXPECT_EQ(best.strip, &e.strips()[1]);
    // A tie keeps the first strip's stretch.
    makeStrip(e.strips()[0], 100, 2, 20, 3, {{0, 65, 3}});
    makeStrip(e.strips()[1], 100, 2, 20, 3, {{0, 65, 3}});
    // best still holds the second strip's stretch from the search above. The search has to start
    // afresh, or the first strip would only tie with that old value and lose.
    ASSERT_TRUE(e.FindBestFeasableInterval(WeightHigh, 3, best));
    EXPECT_EQ(best.strip, &e.strips()[0]);
}

// A point theme labelling centred on points.
struct TopScene {
    // addNewTheme takes neither a type nor a position, so both are set directly in the theme
    // before a label is placed.
    explicit TopScene(double bufferRatio = 0)
        : engine(kLabelPlacementWindow, 1, 1, nullptr, nullptr) {
        engine.addNewTheme(WeightNone, WeightHigh, bufferRatio, false, false);
        theme = &engine.themes()[0];
        theme->type = ThemePoint;
        theme->position = PlaceOnTop;
    }
    int place(double x, double y, double lw, double lh, WeightEnum weight, bool force = false) {
        // The record wants height before width, the reverse of this method's parameters. The two
        // zeros are the gaps.
        double record[6] = {0, 0, lh, lw, x, y};
        return engine.CreatePointTopLabelStrips(record, force, &label, weight);
    }
    int boxes() { return engine.boxIndex().NodeCount(); }
    LabelEngine engine;
    ThemeRec* theme;
    // The theme pointer starts out null, so a test must set label.theme before it calls place().
    LabelInfoRec label{0, nullptr, nullptr, nullptr, 0, 1, 1};
};

TEST_F(LabelPlacementTest, WeightsDecideWhatALabelMayCover) {
    // Result 0 means placed and kept as a barrier, 1 placed without a barrier, 2 not placed.
    // Unforced, a label may cover lighter boxes but not those of weight 3. Forcing places it
    // regardless, but it becomes a barrier only where it fits by the normal rules.
    struct Case {
        const char* what;
        int barrier;
        WeightEnum weight;
        bool force;
        int result;
        int newBarriers;
    } cases[] = {
        {"weight 1 never covers anything", 1, WeightLow, false, 2, 0},
        {"weight 3 covers weight 2", 2, WeightHigh, false, 0, 1},
        {"weight 3 never covers a protected box", 3, WeightHigh, false, 2, 0},
        {"weight 0 is not placed", 0, WeightNone, false, 2, 0},
        {"weight 0 forced is placed over nothing", 0, WeightNone, true, 1, 0},
        {"forced over its own weight: placed, no barrier", 2, WeightMedium, true, 1, 0},
        {"forced where free: placed and kept", 0, WeightMedium, true, 0, 1},
    };
    for (const Case& c : cases) {
        TopScene s;
        s.label.theme = s.theme;
        // A barrier of 0 stands for an empty scene. Otherwise the box from 300 to 700 surrounds
        // the label on all sides, so sliding a little does not help.
        if (c.barrier) {
            LE_Point box[2] = {{300, 300}, {700, 700}};
            ASSERT_EQ(
                s.engine.LABENG_addBarrier(BarrierBox, static_cast<WeightEnum>(c.barrier), box), 0);
        }
        // The index already holds the window's border boxes and perhaps the barrier, so only the
        // difference counts.
        int before = s.boxes();
        EXPECT_EQ(s.place(500, 500, 60, 10, c.weight, c.force), c.result) << c.what;
        EXPECT_EQ(s.boxes() - before, c.newBarriers) << c.what;
    }
}

TEST_F(LabelPlacementTest, PlacedLabelCarriesItsBufferIntoTheIndex) {
    TopScene s(0.1);
    s.label.theme = s.theme;
    ASSERT_EQ(s.place(500, 500, 100, 20, WeightHigh), 0);
    const xBox* b = nullptr;
    // The owner tells the label's box from the window's border boxes, which have none.
    for (SkipNode n = s.engine.boxIndex().FirstNode(); n != s.engine.boxIndex().Head();
         n = s.engine.boxIndex().Link(n, 0))
        if (SkipList<xBox>::Data(n)->owner == &s.label)
            b = SkipList<xBox>::Data(n);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->type, BarrierBox);
    EXPECT_EQ(b->weight, WeightHigh);
    // The buffer is 0.1 of the height 20, so 2 on each side. The label covers 450 to 550 by 490 to
    // 510, and the box grows to 448 to 552 by 488 to 512.
    EXPECT_NEAR(b->corners[0].x, 448, 1e-9);
    EXPECT_NEAR(b->corners[0].y, 488, 1e-9);
    EXPECT_NEAR(b->corners[1].x, 552, 1e-9);
    EXPECT_NEAR(b->corners[1].y, 512, 1e-9);
    // A second label on the same point slides off the first one.
    LabelInfoRec other{0, nullptr, nullptr, s.theme, 0, 1, 2};
    double record[6] = {0, 0, 20, 100, 500, 500};
    // The first label's box has weight 3, which even a label of weight 3 may not cover, so this
    // one is not placed.
    EXPECT_EQ(s.engine.CreatePointTopLabelStrips(record, false, &other, WeightHigh), 2);
}

TEST_F(LabelPlacementTest, BaselineIsInMapCoordinates) {
    const double win[4] = {1000, 2000, 2000, 3000};
    LabelEngine e(win, 1, 1, nullptr, nullptr);
    e.addNewTheme(WeightNone, WeightHigh, 0, false, false);
    ThemeRec* t = &e.themes()[0];
    t->type = ThemePoint;
    LabelInfoRec label{0, nullptr, nullptr, t, 0, 1, 1};
    double record[6] = {0, 0, 10, 40, 100, 100}; // window-relative
    ASSERT_EQ(e.CreatePointTopLabelStrips(record, false, &label, WeightHigh), 0);
    const LabelSegment& s = e.placeRecord()->segments()[0];
    // The window's origin is added back: x is 1000 + 100 - 40 / 2 = 1080, and y is 2000 + 100 - 10
    // / 2 = 2095.
    EXPECT_NEAR(s.start.x, 1080, 1e-9);
    EXPECT_NEAR(s.start.y, 2095, 1e-9);
    EXPECT_NEAR(s.end.x, 1120, 1e-9);
}

} // namespace
