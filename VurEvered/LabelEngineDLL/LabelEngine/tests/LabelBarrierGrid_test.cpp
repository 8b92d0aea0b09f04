/*
 * Fills a LabelBarrierGrid and a y-ordered skip list with the same random segments, then requires
 * both to give the same pointers in the same order near random areas. The list walk is the
 * reference, and grid results pass through the same closeness test before the comparison. A second
 * test covers the inputs for which the grid declines and a caller has to walk the index instead.
 */
#include "LabelBarrierGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "LabelEngine.h"
#include "RandomGenerator.h"
#include "SkipList.h"

namespace {

void boundsOf(const xLine& l, double* b) {
    b[0] = std::min(l.p[0].x, l.p[1].x);
    b[1] = std::min(l.p[0].y, l.p[1].y);
    b[2] = std::max(l.p[0].x, l.p[1].x);
    b[3] = std::max(l.p[0].y, l.p[1].y);
}

// The third argument is the sort key, the y of p[0], which is the field the index walk below stops
// on. It equals the lower bound only when p[0] is the lower end.
bool addLine(LabelBarrierGrid& grid, const xLine* l) {
    double b[4];
    boundsOf(*l, b);
    return grid.add(l, b, l->p[0].y);
}

bool meets(const xLine* l, const double* area, double margin) {
    const double x0 = std::min(l->p[0].x, l->p[1].x), x1 = std::max(l->p[0].x, l->p[1].x);
    const double y0 = std::min(l->p[0].y, l->p[1].y), y1 = std::max(l->p[0].y, l->p[1].y);
    return x1 >= area[0] - margin && x0 <= area[2] + margin && y1 >= area[1] - margin &&
           y0 <= area[3] + margin;
}

// The segments near an area come back exactly as a walk of the y-ordered
// index meets them (equal lowest y included), less only segments away from
// the area.
TEST(LabelBarrierGrid, GivesTheIndexWalkOrderNearAnArea) {
    const double W = 1000, H = 700;
    SkipList<xLine> index(LabelEngine::xLineCmp, 100, false, false, 1);
    LabelBarrierGrid grid;
    grid.reset(W, H);
    RandomGenerator rnd(7);
    double tallest = 0;
    for (int i = 0; i < 5000; ++i) {
        // Whole-number coordinates make many equal lowest y; some segments
        // lie beyond the window.
        double x = std::floor(rnd.RandomUniform(-100, W + 100));
        double y = std::floor(rnd.RandomUniform(-50, H + 50));
        // dy is never negative, so p[0] is the lower end and its y can serve as the segment's
        // lowest y.
        double dx = std::floor(rnd.RandomUniform(-60, 60)),
               dy = std::floor(rnd.RandomUniform(0, 40));
        xLine l{};
        l.p[0] = LE_Point{x, y};
        l.p[1] = LE_Point{x + dx, y + dy};
        l.weight = static_cast<uint8_t>(i % 4);
        SkipNode n = index.GetStagedNode();
        ASSERT_NE(n, nullptr);
        *SkipList<xLine>::Data(n) = l;
        index.SearchNode(SkipList<xLine>::Data(n), nullptr);
        index.InsertStagedNode();
        // The grid gets the address of the node's own data, so both sides yield identical pointers
        // and can be compared by address.
        ASSERT_TRUE(addLine(grid, SkipList<xLine>::Data(n)));
        tallest = std::max(tallest, dy);
    }
    for (int q = 0; q < 300; ++q) {
        double x = rnd.RandomUniform(-150, W + 50), y = rnd.RandomUniform(-80, H + 20);
        const double area[4] = {x, y, x + rnd.RandomUniform(0, 300), y + rnd.RandomUniform(0, 60)};
        const double margin = q % 2 ? 0.5 : 0.0;
        // A segment may start below the area and still reach into it, but by no more than the
        // tallest height. With an area from y 100 and a tallest of 39, the search starts at 61.
        const double yLow = area[1] - tallest, yHigh = area[3];
        std::vector<const xLine*> walked;
        xLine key{};
        key.p[0].y = yLow;
        for (SkipNode n = index.SearchNode(&key, nullptr); n != index.Head();
             n = index.Link(n, 0)) {
            const xLine* l = SkipList<xLine>::Data(n);
            if (!(l->p[0].y < yHigh))
                break;
            if (meets(l, area, margin))
                walked.push_back(l);
        }
        // The results are not filtered by yHigh afterwards, so with a margin of 0.5 the grid
        // itself must leave out segments starting at or above yHigh.
        const std::vector<const void*>* near = grid.query(area, margin, yLow, yHigh);
        ASSERT_NE(near, nullptr);
        std::vector<const xLine*> got;
        for (const void* r : *near)
            if (meets(static_cast<const xLine*>(r), area, margin))
                got.push_back(static_cast<const xLine*>(r));
        EXPECT_EQ(got, walked) << "query " << q;
    }
}

TEST(LabelBarrierGrid, WithoutAWindowOrWithANonFiniteBarrierTheIndexIsWalked) {
    LabelBarrierGrid grid;
    // A zero width gives no usable window: add refuses, and query answers null rather than an
    // empty list.
    grid.reset(0, 100);
    xLine l{};
    l.p[1] = LE_Point{1, 1};
    EXPECT_FALSE(addLine(grid, &l));
    const double area[4] = {0, 0, 10, 10};
    EXPECT_EQ(grid.query(area, 0, -1, 10), nullptr);

    grid.reset(100, 100);
    EXPECT_TRUE(addLine(grid, &l));
    const std::vector<const void*>* near = grid.query(area, 0, -1, 10);
    ASSERT_NE(near, nullptr);
    ASSERT_EQ(near->size(), 1u);
    EXPECT_EQ((*near)[0], &l);
    const double nanArea[4] = {NAN, 0, 10, 10};
    EXPECT_EQ(grid.query(nanArea, 0, -1, 10), nullptr);

    // A NaN area fails just its own query, whereas a refused NaN barrier makes the grid decline
    // areas it answered before.
    xLine bad{};
    bad.p[0] = LE_Point{NAN, 1};
    EXPECT_FALSE(addLine(grid, &bad));
    EXPECT_EQ(grid.query(area, 0, -1, 10), nullptr);
}

} // namespace
