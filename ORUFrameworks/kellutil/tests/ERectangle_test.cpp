/*
 * Pins down the arithmetic of ERectangle with tables of plain doubles and a few single cases.
 * expectRect compares the x and y edges, so the z limits and zFlag are checked separately where
 * they matter. The mutating calls work in place, which is why most steps start from a fresh
 * rectangle, while some deliberately carry the state of the previous step on.
 */
#include <gtest/gtest.h>

#include "ERectangle.h"

namespace {

// Uses EXPECT, so one wrong edge does not hide the others. A failure is reported inside this
// helper and names no case.
void expectRect(const ERectangle& r, double minX, double minY, double maxX, double maxY) {
    EXPECT_DOUBLE_EQ(minX, r.minX);
    EXPECT_DOUBLE_EQ(minY, r.minY);
    EXPECT_DOUBLE_EQ(maxX, r.maxX);
    EXPECT_DOUBLE_EQ(maxY, r.maxY);
}

// The centre stays put and the half width is multiplied: 0..10 has centre 5 and half width 5, so
// factor 2 gives 5 - 10 = -5 and 5 + 10 = 15. Factor 0 collapses the rectangle to its centre.
TEST(ERectangle, ScaleAboutCentre) {
    struct {
        double factor, minX, maxX;
    } cases[] = {{2, -5, 15}, {0.5, 2.5, 7.5}, {1, 0, 10}, {0, 5, 5}};
    for (const auto& c : cases) {
        ERectangle r(0, 0, 10, 10);
        r.Scale(c.factor);
        // The rectangle is square, so the x limits serve as the expected y limits too.
        expectRect(r, c.minX, c.minX, c.maxX, c.maxX);
    }
    ERectangle z(0, 0, 10, 10, 0, 4);
    z.Scale(2);
    EXPECT_DOUBLE_EQ(-2, z.minZ);
    EXPECT_DOUBLE_EQ(6, z.maxZ);
    // Writing the z limits by hand does not set the flag that the six-argument constructor sets,
    // so maxZ stays 4 instead of growing to 6.
    ERectangle noZ(0, 0, 10, 10);
    noZ.minZ = 0;
    noZ.maxZ = 4;
    noZ.Scale(2);
    EXPECT_DOUBLE_EQ(4, noZ.maxZ); // z follows only with the flag
}

TEST(ERectangle, IntersectsAndContainsCountTouchingEdges) {
    const ERectangle a(0, 0, 10, 10);
    struct {
        ERectangle other;
        bool intersects;
        bool contains;
    } cases[] = {
        {ERectangle(10, 10, 20, 20), true, false}, // shared corner
        {ERectangle(10, 0, 20, 10), true, false},  // shared edge
        {ERectangle(10.000001, 0, 20, 10), false, false},
        {ERectangle(0, 0, 10, 10), true, true}, // itself
        {ERectangle(2, 2, 8, 8), true, true},
        {ERectangle(0, 2, 10, 8), true, true}, // equal edges inside
        {ERectangle(-1, 2, 8, 8), true, false},
        {ERectangle(20, 20, 30, 30), false, false},
        {ERectangle(0, -5, 10, -0.5), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.intersects, a.Intersects(c.other)) << c.other.minX << "," << c.other.minY;
        // Intersecting must give the same answer from either side; containing has no such
        // symmetry.
        EXPECT_EQ(c.intersects, c.other.Intersects(a)) << c.other.minX << "," << c.other.minY;
        EXPECT_EQ(c.contains, a.Contains(c.other)) << c.other.minX << "," << c.other.minY;
    }
}

// A rectangle without a z range is compared by x and y alone. With two ranges the ends count as
// touching: 0..5 meets 5..9 but not 6..9.
TEST(ERectangle, ZRangeCountsOnlyWhenBothHaveIt) {
    const ERectangle a(0, 0, 10, 10, 0, 5);
    const ERectangle above(0, 0, 10, 10, 6, 9);
    const ERectangle touching(0, 0, 10, 10, 5, 9);
    const ERectangle flat(0, 0, 10, 10);
    EXPECT_FALSE(a.Intersects(above));
    EXPECT_TRUE(a.Intersects(touching));
    EXPECT_TRUE(a.Intersects(flat));
    EXPECT_FALSE(a.Contains(above));
    EXPECT_TRUE(a.Contains(flat));
}

// Intersect takes the larger minimum and the smaller maximum without clamping. For 0..10 and
// 20..30 that is 20 and 10, so min > max is how an empty result shows.
TEST(ERectangle, IntersectOfDisjointIsInverted) {
    ERectangle r(0, 0, 10, 10);
    r.Intersect(ERectangle(20, 20, 30, 30));
    expectRect(r, 20, 20, 10, 10);
    ERectangle s(0, 0, 10, 10, 0, 10);
    s.Intersect(ERectangle(5, 5, 15, 15, 2, 20));
    expectRect(s, 5, 5, 10, 10);
    EXPECT_DOUBLE_EQ(2, s.minZ);
    EXPECT_DOUBLE_EQ(10, s.maxZ);
}

// One operand without z makes the result flat, with limits and flag reset to 0. With two ranges
// the result spans both: 1..2 and -3..1.5 give -3..2.
TEST(ERectangle, UnionClearsZUnlessBothHaveIt) {
    ERectangle withZ(0, 0, 10, 10, 1, 2);
    withZ.Union(ERectangle(5, -5, 20, 5));
    expectRect(withZ, 0, -5, 20, 10);
    EXPECT_EQ(0, withZ.zFlag);
    EXPECT_EQ(0.0, withZ.minZ);
    EXPECT_EQ(0.0, withZ.maxZ);

    ERectangle both(0, 0, 10, 10, 1, 2);
    both.Union(ERectangle(0, 0, 1, 1, -3, 1.5));
    EXPECT_EQ(1, both.zFlag);
    EXPECT_DOUBLE_EQ(-3, both.minZ);
    EXPECT_DOUBLE_EQ(2, both.maxZ);
}

TEST(ERectangle, Constrain) {
    const ERectangle bounds(0, 0, 10, 10);
    struct {
        ERectangle r;
        double minX, minY, maxX, maxY;
        bool equalsBounds;
    } cases[] = {
        {ERectangle(12, 0, 17, 5), 5, 0, 10, 5, false},
        {ERectangle(-5, -5, 25, 25), 0, 0, 10, 10, true},
        {ERectangle(-3, 2, 5, 4), 0, 2, 8, 4, false},
        {ERectangle(2, 2, 25, 4), 0, 2, 10, 4, false}, // too wide: shrunk to the bounds
        {ERectangle(1, 1, 9, 9), 1, 1, 9, 9, false},   // inside: unchanged
        {ERectangle(0, 0, 10, 10), 0, 0, 10, 10, true},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.equalsBounds, c.r.Constrain(bounds));
        expectRect(c.r, c.minX, c.minY, c.maxX, c.maxY);
    }
    // The z range moves in the same way, 8..12 down by 2 to 6..10, but stays where it is when the
    // bounds have no z.
    ERectangle z(0, 0, 5, 5, 8, 12);
    z.Constrain(ERectangle(0, 0, 10, 10, 0, 10));
    EXPECT_DOUBLE_EQ(6, z.minZ);
    EXPECT_DOUBLE_EQ(10, z.maxZ);
    ERectangle zOnlyHere(0, 0, 5, 5, 8, 12);
    zOnlyHere.Constrain(bounds);
    EXPECT_DOUBLE_EQ(8, zOnlyHere.minZ);
}

TEST(ERectangle, OffsetInsetAreaSetEquality) {
    ERectangle r(0, 0, 10, 10);
    // Inset moves both sides of an axis, so the width drops by 2 and the height by 4, leaving 8 *
    // 6 = 48. Negative amounts undo it.
    r.Inset(1, 2, 0);
    expectRect(r, 1, 2, 9, 8);
    EXPECT_DOUBLE_EQ(48, r.getArea());
    r.Inset(-1, -2, 0);
    expectRect(r, 0, 0, 10, 10);
    r.Offset(3, -4, 100);
    expectRect(r, 3, -4, 13, 6);
    EXPECT_EQ(0.0, r.minZ); // no z range: dz ignored

    ERectangle z(0, 0, 1, 1, 0, 10);
    z.Offset(0, 0, 5).Inset(0, 0, 1);
    EXPECT_DOUBLE_EQ(6, z.minZ);
    EXPECT_DOUBLE_EQ(14, z.maxZ);

    ERectangle target(0, 0, 1, 1, 7, 8);
    // Set takes over x and y; the target keeps its own z limits and flag.
    target.Set(ERectangle(1, 2, 3, 4, 50, 60));
    expectRect(target, 1, 2, 3, 4);
    EXPECT_DOUBLE_EQ(7, target.minZ);
    EXPECT_EQ(1, target.zFlag);

    // Equality looks at x and y, so different z ranges, or a missing one, do not matter.
    EXPECT_TRUE(ERectangle(0, 0, 1, 1, 0, 5) == ERectangle(0, 0, 1, 1, 3, 9));
    EXPECT_TRUE(ERectangle(0, 0, 1, 1) == ERectangle(0, 0, 1, 1, 3, 9));
    EXPECT_FALSE(ERectangle(0, 0, 1, 1) == ERectangle(0, 0, 1, 2));
}

} // namespace
