/*
 * Checks the small value types of the graphics library through their public calls: colours, the
 * colour table, extents, rectangles and points. Each test builds its own objects, so no state
 * passes between tests and their order does not matter. Most cases sit on a boundary, such as an
 * index equal to the count or a distance equal to the limit.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GColor.h"
#include "GColorTable.h"
#include "GExtent.h"
#include "GPoint.h"
#include "GRect.h"

TEST(GColor, DefaultsAndComparison) {
    GColor white;
    EXPECT_EQ(white, GColor(255, 255, 255, 255));
    GColor c(10, 20, 30);
    EXPECT_EQ(c.alpha, 255);
    c.SetRGB(1, 2, 3);
    EXPECT_EQ(c, GColor(255, 1, 2, 3));
    // Only alpha differs from the colour compared below, so this shows that comparison includes
    // alpha.
    c.SetARGB(0, 1, 2, 3);
    EXPECT_NE(c, GColor(255, 1, 2, 3));
}

TEST(GColor, WidenedChannelsReadBackTheLowByte) {
    const GColor c(0x12, 0x34, 0x56, 0x78);
    const GColor16 k = GColor16::from(c);
    // The byte fills both halves of the 16-bit channel: 0x34 * 257 = 0x3434.
    EXPECT_EQ(k.red, 0x3434);
    EXPECT_EQ(k.toColor(), c);
}

TEST(GColorTable, CopyKeepsCountAndWhiteRest) {
    GColorTable t;
    ASSERT_TRUE(t.setCount(3));
    t.setColorAt(2, 1, 2, 3);
    t.setColorAt(3, 9, 9, 9); // outside the count: ignored
    GColorTable copy(t);
    EXPECT_EQ(copy.getCount(), 3);
    EXPECT_EQ(*copy.getColorAt(2), GColor(255, 1, 2, 3));
    EXPECT_EQ(copy.getColorAt(3), nullptr);
    // Raising the count exposes entries past the original three, which must be white, not
    // leftovers.
    copy.setCount(256);
    EXPECT_EQ(*copy.getColorAt(3), GColor());
    EXPECT_EQ(*copy.getColorAt(255), GColor());
}

TEST(GColorTable, CountOutsideRangeIsRefusedNotFatal) {
    GColorTable t;
    t.setCount(5);
    for (int bad : {0, -1, 257, 100000}) {
        EXPECT_FALSE(t.setCount(bad)) << bad;
        EXPECT_EQ(t.getCount(), 5);
    }
    EXPECT_TRUE(t.setCount(256));
    EXPECT_TRUE(t.setCount(1));
}

TEST(GColorTable, IndexBounds) {
    GColorTable t;
    t.setCount(4);
    EXPECT_EQ(t.getColorAt(-1), nullptr);
    EXPECT_EQ(t.getColorAt(4), nullptr);
    EXPECT_NE(t.getColorAt(3), nullptr);
    // The pointer refers to the table's own entry, so the alpha written through it must survive
    // setColorAt.
    GColor* c = t.getColorAt(1);
    c->alpha = 7;
    t.setColorAt(1, 4, 5, 6);
    EXPECT_EQ(*t.getColorAt(1), GColor(7, 4, 5, 6)); // alpha kept
}

TEST(GExtent, GetOnUnsetLeavesVariables) {
    GExtent e;
    double a = 1, b = 2, c = 3, d = 4;
    e.Get(&a, &b, &c, &d);
    EXPECT_EQ(a + b + c + d, 10);
    e.Set(5, 6, 7, 8);
    e.Get(&a, nullptr, nullptr, &d);
    EXPECT_EQ(a, 5);
    EXPECT_EQ(d, 8);
    EXPECT_EQ(b, 2);
    EXPECT_TRUE(e.IsSet());
}

TEST(GRect, SizesAreAbsolute) {
    GRect r(10, 50, 30, 20);
    // |50 - 20| = 30, although y1 is greater than y2.
    EXPECT_EQ(r.getHeight(), 30);
    EXPECT_EQ(r.getWidth(), 20);
    GRect s(30, 20, 10, 50);
    EXPECT_EQ(s.getHeight(), 30);
    EXPECT_EQ(s.getWidth(), 20);
    s.Offset(1, 2);
    EXPECT_EQ(s.x1, 31);
    EXPECT_EQ(s.y2, 52);
}

TEST(GPoint, RotateDistanceNear) {
    GPoint p(1, 0);
    p.Rotate(90, GPoint(0, 0));
    EXPECT_NEAR(p.x, 0, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    GPoint q(3, 4);
    EXPECT_EQ(q.GetDistance(GPoint(0, 0)), 5);
    double d = 0;
    // The limit is inclusive: sqrt(9 + 16) = 5 still counts as near.
    EXPECT_TRUE(q.IsPointNear(GPoint(0, 0), 5, &d));
    EXPECT_EQ(d, 5);
    EXPECT_FALSE(q.IsPointNear(GPoint(0, 0), 4.9, nullptr));
    GPoint r(2, 1);
    // Relative to the centre, (1, 0) becomes (-1, 0), giving (0, 1).
    r.Rotate(180, GPoint(1, 1));
    EXPECT_NEAR(r.x, 0, 1e-12);
    EXPECT_NEAR(r.y, 1, 1e-12);
}
