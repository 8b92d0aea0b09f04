/*
 * Checks single rings: closing them, their signed area and centroid, the hole mark and the link to
 * an exterior ring. A ring closes the points it is given and takes its hole mark from the sign of
 * the area, positive for clockwise and negative for counterclockwise. A link made with
 * setExteriorRing overrides that sign and outlasts later calls to set. The last test covers the
 * collection that owns rings by slot.
 */
#include "COruRingImpl.h"

#include <limits>

#include <gtest/gtest.h>

#include "COruPathImpl.h"
#include "COruRingCollectionImpl.h"
#include "IOruPointCollection.h"
#include "geomtesthelp.h"

namespace {

// The final 0 makes the ring copy the points. That is required here, as the array belongs to the
// vector, which may be a temporary; with 1 the ring would take ownership of it.
TOruRef<COruRingImpl> ringOf(const Ring& pts) {
    return TOruRef<COruRingImpl>(new COruRingImpl(const_cast<COruPt*>(pts.data()), pts.size(), 0));
}

TEST(COruRingImpl, ClosedSquareAreaCentroidAndHole) {
    const Ring cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    TOruRef<COruRingImpl> ring = ringOf(cw);
    EXPECT_EQ(ring->getPointCount(), 5);
    EXPECT_EQ(ring->getPointArray()[4], COruPt(0, 0));
    // The starting values differ from the expected results, so an output that is not written shows
    // up.
    double x = -1, y = -1, a = 0;
    EXPECT_EQ(ring->getCentroid(x, y, a), 0);
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_DOUBLE_EQ(x, 0.5);
    EXPECT_DOUBLE_EQ(y, 0.5);
    EXPECT_EQ(ring->isHole(), 0);
    TOruRef<COruRingImpl> ccw = ringOf(reversed(cw));
    EXPECT_EQ(ccw->getCentroid(x, y, a), 0);
    // The same square walked the other way round has area -1, and the negative sign is what marks
    // the hole.
    EXPECT_DOUBLE_EQ(a, -1);
    EXPECT_EQ(ccw->isHole(), 1);
}

TEST(COruRingImpl, NearlyClosedRingIsNotExtended) {
    const Ring pts = {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1 + 1e-13, 1}};
    TOruRef<COruRingImpl> ring = ringOf(pts);
    // A gap of 1e-13 between the ends counts as closed, so the five points stay five; a gap of
    // 1e-9 does not, and a sixth point is added.
    EXPECT_EQ(ring->getPointCount(), 5);
    ring.reset();
    const Ring open = {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1 + 1e-9, 1}};
    ring = ringOf(open);
    EXPECT_EQ(ring->getPointCount(), 6);
}

TEST(COruRingImpl, TakeOverKeepsOrFreesTheArray) {
    // From here the ring owns the array, and the test must not delete it. A closed array is used
    // in place, so the pointer stays the same.
    COruPt* closed = new COruPt[4]{{0, 0}, {0, 1}, {1, 0}, {0, 0}};
    TOruRef<COruRingImpl> a(new COruRingImpl(closed, 4, 1));
    EXPECT_EQ(a->getPointArray(), closed);
    // An open ring needs room for 3 + 1 points, which this array lacks, so the points move to a
    // new one.
    COruPt* open = new COruPt[3]{{0, 0}, {0, 1}, {1, 0}};
    TOruRef<COruRingImpl> b(new COruRingImpl(open, 3, 1)); // freed after copying (checked by ASan)
    EXPECT_EQ(b->getPointCount(), 4);
}

TEST(COruRingImpl, CentroidResultCodes) {
    double x = 7, y = 7, a = 7;
    TOruRef<COruRingImpl> two = ringOf({{0, 0}, {1, 1}, {0, 0}}); // closed: three points, no area
    TOruRef<COruRingImpl> one = ringOf({{2, 2}});
    // The result codes tell the cases apart: 0 for a centroid found, 1 for a single point, 2 for a
    // ring without area and 3 for no points.
    EXPECT_EQ(one->getCentroid(x, y, a), 1);
    one.reset();
    EXPECT_EQ(two->getCentroid(x, y, a), 2);
    TOruRef<COruRingImpl> flat = ringOf({{0, 0}, {1, 1}, {2, 2}});
    EXPECT_EQ(flat->getCentroid(x, y, a), 2);
    EXPECT_EQ(a, 0);
    // With code 2 the area is set to 0 but x keeps its earlier value, so callers must look at the
    // code before using the centroid.
    EXPECT_EQ(x, 7);
    // The cast picks the constructor that takes a path; given null, it makes a ring without
    // points.
    TOruRef<COruRingImpl> none(new COruRingImpl(static_cast<COruPathImpl*>(nullptr)));
    EXPECT_EQ(none->getCentroid(x, y, a), 3);
}

// The hole mark follows the points given to set, unless the ring was made a
// hole by linking it to an exterior ring.
TEST(COruRingImpl, SetRecomputesTheHoleMark) {
    const Ring cw = square(0, 0, 2);
    TOruRef<COruRingImpl> ring = ringOf(reversed(cw));
    EXPECT_EQ(ring->isHole(), 1);
    ASSERT_EQ(ring->set(cw.data(), cw.size()), 1);
    EXPECT_EQ(ring->isHole(), 0);
    double x, y, a;
    ring->getCentroid(x, y, a);
    // The area must come from the new points: 4, not the -4 of the reversed square.
    EXPECT_DOUBLE_EQ(a, 4);

    TOruRef<COruRingImpl> outer = ringOf(square(-10, -10, 30));
    // The ring's points are clockwise by now, so the link alone makes it a hole.
    ring->setExteriorRing(outer.get());
    EXPECT_EQ(ring->isHole(), 1);
    ring->set(cw.data(), cw.size());
    EXPECT_EQ(ring->isHole(), 1); // still the hole of outer
    TOruRef<IOruRing> ext(ring->getExteriorRing());
    EXPECT_EQ(ext.get(), outer.get());
    ext.reset();

    TOruRef<COruRingImpl> marked = ringOf(cw);
    marked->setExteriorRing(nullptr); // a hole without an exterior ring
    marked->set(cw.data(), cw.size());
    EXPECT_EQ(marked->isHole(), 1);
}

// A new ring is marked a hole from its area's sum alone; the mark is the
// one its centroid's area gives (negative area, centroid found).
TEST(COruRingImpl, HoleMarkIsTheCentroidAreaSign) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const Ring cases[] = {
        {{0, 0}, {0, 1}, {1, 1}, {1, 0}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}},
        {{0, 0}, {1, 1}, {2, 2}},      // collinear: no area
        {{0, 0}, {1, 1}},              // too few points
        {{0, 0}, {2, 0}, {1, 1e-300}}, // area below the smallest double
        {{1e17, 1e17}, {1e17 + 16, 1e17}, {1e17, 1e17 + 16}},
        {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, // bow tie: the halves cancel
        {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {1, 1}, {0.5, 2}, {2, 2.5}},
        {{0, 0}, {nan, 1}, {1, 1}, {1, 0}},
        {{0, 0}, {0, inf}, {1, 1}, {1, 0}},
        {{-5, 3}, {-4.25, 7.5}, {-1, 2}, {-3.5, -1.75}, {-4.9, 0.1}},
    };
    for (const Ring& pts : cases) {
        // Walking each ring both ways flips the sign of its area, so one table covers both
        // outcomes of the mark.
        for (int way = 0; way < 2; ++way) {
            TOruRef<COruRingImpl> ring = ringOf(way ? reversed(pts) : pts);
            // The mark is read before getCentroid runs, so it is the one set at construction.
            const int mark = ring->isHole();
            double x = 0, y = 0, a = 0;
            // A result code other than 0 means no hole. An area that is not a number also compares
            // false with 0.0.
            const bool hole = ring->getCentroid(x, y, a) == 0 && a < 0.0;
            EXPECT_EQ(mark, hole ? 1 : 0) << pts.size() << " points, way " << way;
        }
    }
}

TEST(COruRingImpl, ExteriorLinkCannotMakeACycle) {
    TOruRef<COruRingImpl> a = ringOf(square(0, 0, 1));
    TOruRef<COruRingImpl> b = ringOf(square(0, 0, 1));
    EXPECT_EQ(a->setExteriorRing(b.get()), 1);
    // Since a already points to b, the reverse link would close a loop and is refused; a link to
    // itself is the shortest such loop.
    EXPECT_EQ(b->setExteriorRing(a.get()), 0);
    EXPECT_EQ(a->setExteriorRing(a.get()), 0);
}

TEST(COruRingImpl, CloneAndCopyAreIndependent) {
    TOruRef<COruRingImpl> outer = ringOf(square(-10, -10, 30));
    TOruRef<COruRingImpl> ring = ringOf(square(0, 0, 2));
    ring->setExteriorRing(outer.get());
    TOruRef<COruRingImpl> c(static_cast<COruRingImpl*>(ring->clone()));
    EXPECT_EQ(c->isHole(), 1);
    TOruRef<IOruRing> cext(c->getExteriorRing());
    ASSERT_NE(cext.get(), nullptr);
    // Cloning a hole clones its exterior ring too, so the two holes do not share one.
    EXPECT_NE(cext.get(), outer.get());
    cext.reset();
    c->generalize(5);
    EXPECT_EQ(ring->getPointCount(), 5);
    EXPECT_EQ(ring->getPointArray()[1], COruPt(0, 2));

    // The cast selects the constructor that takes the interface instead of the class's own copy
    // constructor; the hole mark has to survive that way as well.
    COruRingImpl copy(*static_cast<IOruRing*>(ring.get()));
    EXPECT_EQ(copy.isHole(), 1);
    EXPECT_EQ(copy.getPointCount(), 5);
}

TEST(COruRingCollectionImpl, SetRingPointsAndHolesOfAll) {
    TOruRef<COruRingCollectionImpl> rings(new COruRingCollectionImpl(2UL));
    const Ring sq = square(0, 0, 1);
    EXPECT_EQ(rings->setRingPoints(2, const_cast<COruPt*>(sq.data()), 5), 0);
    EXPECT_EQ(rings->setRingPoints(-1, const_cast<COruPt*>(sq.data()), 5), 0);
    EXPECT_EQ(rings->setRingPoints(0, const_cast<COruPt*>(sq.data()), 5), 1);
    // The collection is the sole owner of the ring it made, and at() adds no reference of its own.
    EXPECT_EQ(rings->at(0)->getRefCount(), 1);
    rings->setRing(1, nullptr);
    // Slot 1 is empty, so the walk over the rings has to skip null entries. Ring 0 becomes a hole
    // although it runs clockwise.
    rings->setExteriorRingOfAll(nullptr);
    EXPECT_EQ(rings->at(0)->isHole(), 1);
    EXPECT_EQ(rings->getRing(1), nullptr);
}

} // namespace
