/*
 * Checks the axis-aligned box of the geometry library, from its empty state through overlap,
 * resizing and union to its conversion into a polygon. Bounds are given as min x, min y, max x,
 * max y. A new box holds inverted bounds, and both the overlap and the union checks rest on that
 * state. Boxes live on the stack where only values matter and in a TOruRef where reference counts
 * or returned objects are checked.
 */
#include "COruEnvelopeImpl.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "COruPolygonImpl.h"
#include "IOruPointCollection.h"
#include "IOruRing.h"
#include "geomtesthelp.h"

namespace {

TOruRef<COruEnvelopeImpl> box(double x0, double y0, double x1, double y1) {
    TOruRef<COruEnvelopeImpl> e(new COruEnvelopeImpl());
    e->set(x0, y0, x1, y1);
    return e;
}

TEST(COruEnvelopeImpl, NewEnvelopeIsEmptyAndOverlapsNothing) {
    COruEnvelopeImpl e;
    EXPECT_DOUBLE_EQ(e.getMinX(), 1e40);
    EXPECT_DOUBLE_EQ(e.getMinY(), 1e40);
    // Width is maximum minus minimum, so -2e40 with a minimum of 1e40 puts the maximum at -1e40.
    EXPECT_DOUBLE_EQ(e.getWidth(), -2e40);
    EXPECT_DOUBLE_EQ(e.getHeight(), -2e40);
    COruEnvelopeImpl big(-1e30, -1e30, 1e30, 1e30);
    EXPECT_EQ(e.intersects(big), 0);
    EXPECT_EQ(big.intersects(e), 0);
    // Even against itself the empty box fails, since its minimum lies above its maximum.
    EXPECT_EQ(e.intersects(e), 0);
}

struct OverlapCase {
    double a[4], b[4];
    int expected;
};

TEST(COruEnvelopeImpl, IntersectsTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const OverlapCase cases[] = {
        {{0, 0, 10, 10}, {5, 5, 15, 15}, 1},      // overlap
        {{0, 0, 10, 10}, {10, 0, 20, 10}, 1},     // shared edge
        {{0, 0, 10, 10}, {10, 10, 20, 20}, 1},    // shared corner
        {{0, 0, 10, 10}, {2, 2, 3, 3}, 1},        // inside
        {{0, 0, 10, 10}, {10.001, 0, 20, 10}, 0}, // disjoint in x
        {{0, 0, 10, 10}, {0, -5, 10, -0.5}, 0},   // disjoint in y
        {{0, 0, 10, 10}, {nan, 0, 5, 5}, 0},      // NaN gives no overlap
    };
    for (const OverlapCase& c : cases) {
        COruEnvelopeImpl a(c.a[0], c.a[1], c.a[2], c.a[3]);
        COruEnvelopeImpl b(c.b[0], c.b[1], c.b[2], c.b[3]);
        EXPECT_EQ(a.intersects(b), c.expected) << c.b[0] << "," << c.b[1];
        // The swapped call must agree too; for the NaN row this puts the bad bound once in the
        // argument and once in the object.
        EXPECT_EQ(b.intersects(a), c.expected) << c.b[0] << "," << c.b[1];
    }
}

TEST(COruEnvelopeImpl, SettersMoveOneSideOnly) {
    COruEnvelopeImpl e(0, 0, 10, 10);
    e.setMinX(5);
    EXPECT_DOUBLE_EQ(e.getWidth(), 5);
    // The width setter keeps the minimum and moves the maximum: 5 + 3 = 8. The height setter below
    // does the same, 4 + 1 = 5.
    e.setWidth(3);
    EXPECT_DOUBLE_EQ(e.getMaxX(), 8);
    e.setMinY(4);
    EXPECT_DOUBLE_EQ(e.getHeight(), 6);
    e.setHeight(1);
    EXPECT_DOUBLE_EQ(e.getMaxY(), 5);
    EXPECT_DOUBLE_EQ(e.passThrough(42.5), 42.5);
}

TEST(COruEnvelopeImpl, AddEmptyChangesNothingAndAddOntoEmptyCopies) {
    COruEnvelopeImpl e(1, 2, 3, 4), empty;
    e.add(empty);
    EXPECT_DOUBLE_EQ(e.getMinX(), 1);
    EXPECT_DOUBLE_EQ(e.getMinY(), 2);
    EXPECT_DOUBLE_EQ(e.getMaxX(), 3);
    EXPECT_DOUBLE_EQ(e.getMaxY(), 4);
    // With bounds of 1e40 and -1e40, a plain minimum and maximum yields the other box unchanged.
    empty.add(e);
    EXPECT_DOUBLE_EQ(empty.getMinX(), 1);
    EXPECT_DOUBLE_EQ(empty.getMaxY(), 4);

    COruEnvelopeImpl u(0, 0, 1, 1);
    // Each side is chosen separately: x runs from -1 (new) to 1 (old), y from 0 (old) to 7 (new).
    u.add(COruEnvelopeImpl(-1, 0.5, 0.5, 7));
    EXPECT_DOUBLE_EQ(u.getMinX(), -1);
    EXPECT_DOUBLE_EQ(u.getMinY(), 0);
    EXPECT_DOUBLE_EQ(u.getMaxX(), 1);
    EXPECT_DOUBLE_EQ(u.getMaxY(), 7);
}

TEST(COruEnvelopeImpl, CopyCloneAndInterfaces) {
    TOruRef<COruEnvelopeImpl> e = box(1, 2, 3, 4);
    TOruRef<COruEnvelopeImpl> c(static_cast<COruEnvelopeImpl*>(e->clone()));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(c->getRefCount(), 1);
    c->setMinX(-9);
    EXPECT_DOUBLE_EQ(e->getMinX(), 1);
    TOruRef<IOruObject> q(e->queryInterface(ORU_IID_ENVELOPE));
    EXPECT_EQ(q.get(), e.get());
    // The query handed out a second counted reference to the same object, not a copy.
    EXPECT_EQ(e->getRefCount(), 2);
    q.reset();
    EXPECT_EQ(e->queryInterface(ORU_IID_GEOMETRY), nullptr);
    COruEnvelopeImpl copy(*e.get());
    EXPECT_EQ(copy.getRefCount(), 1);
    EXPECT_DOUBLE_EQ(copy.getMaxX(), 3);
}

TEST(COruEnvelopeImpl, ToGeometryIsTheFivePointRing) {
    COruEnvelopeImpl e(0, 0, 2, 1);
    TOruRef<IOruFeatureGeometry> g(e.toGeometry());
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->getType(), 3);
    EXPECT_EQ(g->getCount(), 1);
    EXPECT_DOUBLE_EQ(areaOf(g.get()), 2.0);
    TOruRef<IOruPolygon> pg = oruQuery<IOruPolygon>(g.get(), ORU_IID_POLYGON);
    TOruRef<IOruRing> ring(pg->getRing(0));
    TOruRef<IOruPointCollection> pc(ring->getPoints());
    const std::vector<COruPt> pts = pointsOf(pc.get());
    // Clockwise from the lower-left corner with the first point repeated; this direction goes with
    // a positive area and a ring that is not a hole.
    const COruPt expected[] = {{0, 0}, {0, 1}, {2, 1}, {2, 0}, {0, 0}};
    ASSERT_EQ(pts.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(pts[i], expected[i]) << i;
    EXPECT_EQ(ring->isHole(), 0);
}

} // namespace
