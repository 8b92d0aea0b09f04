/*
 * Checks polygons built from rings of points: area, centroid and envelope, copying and editing,
 * and conversion to and from Sg shapes. Outer rings run clockwise and holes counterclockwise, so a
 * hole's signed area subtracts itself from the polygon's sum. Objects are reference counted: a
 * TOruRef takes over the reference that new, clone or getRing hands out, while at() on a
 * collection lends a pointer that must not be released. The conversion tests share a fixture whose
 * coordinate reference sets the grid on which points count as equal.
 */
#include "COruPolygonImpl.h"

#include <gtest/gtest.h>

#include "COruPtArray.h"
#include "COruRingCollectionImpl.h"
#include "COruRingImpl.h"
#include "IOruPointCollection.h"
#include "geomtesthelp.h"
#include "kellgeomops.h"
#include "shapegeom.h"

namespace {

TEST(COruPolygonImpl, InterfacesAndEmptyPolygon) {
    TOruRef<COruPolygonImpl> pg(new COruPolygonImpl());
    EXPECT_EQ(pg->getType(), 3);
    EXPECT_EQ(pg->isEmpty(), 1);
    // With no rings there is no envelope at all, so callers must expect null here rather than an
    // empty box.
    EXPECT_EQ(pg->getEnvelope(), nullptr);
    EXPECT_EQ(pg->getPath(0), nullptr);
    EXPECT_EQ(pg->getPaths(), nullptr);
    EXPECT_EQ(pg->queryInterface(ORU_IID_POLYLINE), nullptr);
    EXPECT_EQ(pg->queryInterface(ORU_IID_PATH), nullptr);
    for (long id : {12L, 17L, 24L, 30L}) {
        // An answered query carries a reference, which q releases at the end of each pass.
        TOruRef<IOruObject> q(pg->queryInterface(id));
        EXPECT_NE(q.get(), nullptr) << id;
    }
    TOruRef<COruRingImpl> ring(new COruRingImpl());
    for (long id : {1L, 17L, 24L, 26L, 33L}) {
        TOruRef<IOruObject> q(ring->queryInterface(id));
        EXPECT_NE(q.get(), nullptr) << id;
    }
    EXPECT_EQ(ring->queryInterface(ORU_IID_FEATUREGEOMETRY), nullptr);
}

TEST(COruPolygonImpl, HoleSubtractsFromArea) {
    // Area 2 * 2 = 4 less the hole's 1 * 1 = 1 gives 3. Both squares are centred on (1, 1), so
    // cutting the hole out leaves the centroid where it was.
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 2), reversed(square(0.5, 0.5, 1))});
    double x, y, a;
    pg->getCentroid(x, y, a);
    EXPECT_DOUBLE_EQ(a, 3);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 1);
    TOruRef<IOruRing> hole(pg->getRing(1));
    EXPECT_EQ(hole->isHole(), 1);
}

TEST(COruPolygonImpl, AssembledFromPartsAndRings) {
    // One part of five points, no ring offsets: one ring of five points.
    const COruPt pts[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}};
    unsigned long part = 0;
    TOruRef<COruPolygonImpl> one(
        new COruPolygonImpl(const_cast<COruPt*>(pts), 5, 1, &part, 0, nullptr, 0));
    ASSERT_EQ(one->getCount(), 1);
    TOruRef<IOruRing> r(one->getRing(0));
    TOruRef<IOruPointCollection> pc(r->getPoints());
    EXPECT_EQ(pc->getCount(), 5);
    pc.reset();
    r.reset();
    // With ring offsets: two rings in one part; the second closed by the ring.
    unsigned long rings[] = {0, 5};
    // Offsets 0 and 5 split the nine points into five and four. The last four start at (1, 1) and
    // end at (1, 2), so the ring adds a closing point and has five. They run counterclockwise,
    // which makes it a hole: 16 - 1 = 15.
    TOruRef<COruPolygonImpl> two(
        new COruPolygonImpl(const_cast<COruPt*>(pts), 9, 1, &part, 2, rings, 0));
    ASSERT_EQ(two->getCount(), 2);
    EXPECT_EQ(two->getRingCollection()->at(1)->getPointCount(), 5);
    EXPECT_EQ(two->getRingCollection()->at(1)->isHole(), 1);
    double x, y, a;
    two->getCentroid(x, y, a);
    EXPECT_DOUBLE_EQ(a, 15);
    // From a gathered point array.
    COruPtArray arr(0, 0);
    for (const COruPt& p : pts)
        arr.append(p);
    TOruRef<COruPolygonImpl> fromArray(new COruPolygonImpl(arr, 1, &part, 2, rings, 0));
    EXPECT_EQ(fromArray->getCount(), 2);
}

TEST(COruPolygonImpl, OffsetsBeyondThePointsGiveNoRings) {
    const COruPt pts[] = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
    unsigned long part = 0;
    struct Case {
        unsigned long rings[2];
        unsigned long ringCount;
    } cases[] = {{{0, 5}, 2}, {{3, 1}, 2}, {{0, 0}, 3000000000UL}};
    // Offset 5 lies past the four points, and 3 followed by 1 runs backwards. The last count is
    // far larger than the two offsets supplied and does not fit a signed 32-bit integer, so it has
    // to be rejected before the offsets are walked. One bad value gives a polygon without rings,
    // not a partial one.
    for (const Case& c : cases) {
        TOruRef<COruPolygonImpl> pg(new COruPolygonImpl(const_cast<COruPt*>(pts), 4, 1, &part,
                                                        c.ringCount,
                                                        const_cast<unsigned long*>(c.rings), 0));
        EXPECT_EQ(pg->getCount(), 0);
    }
}

TEST(COruPolygonImpl, CloneIsDeepCopyConstructorShares) {
    TOruRef<COruPolygonImpl> pg = makePolygon({{{0.2, 0.2}, {0.2, 3.4}, {3.6, 3.3}, {3.4, 0.1}}});
    TOruRef<COruPolygonImpl> c(static_cast<COruPolygonImpl*>(pg->clone()));
    // Snapping to a grid of 1 moves (0.2, 0.2) to (0, 0) in the clone; the source must keep its
    // own coordinates.
    c->generalize(1);
    EXPECT_EQ(pg->getRingCollection()->at(0)->getPointArray()[0], COruPt(0.2, 0.2));
    EXPECT_EQ(c->getRingCollection()->at(0)->getPointArray()[0], COruPt(0, 0));
    // The copy constructor takes over the same ring objects, so a change to a ring made through
    // either polygon shows in both.
    COruPolygonImpl shared(*pg.get());
    EXPECT_EQ(shared.getRingCollection()->at(0), pg->getRingCollection()->at(0));
}

TEST(COruPolygonImpl, DensifyAndGeneralizeClearTheCentroid) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 4)});
    double x, y, a;
    pg->getCentroid(x, y, a);
    EXPECT_DOUBLE_EQ(a, 16);
    // Each side of length 4 is cut into four steps: 16 segments, and 17 points with the closing
    // one.
    EXPECT_EQ(pg->densify(1), 1);
    EXPECT_EQ(pg->getRingCollection()->at(0)->getPointCount(), 17);
    pg->getCentroid(x, y, a);
    EXPECT_NEAR(a, 16, 1e-9);
    // A step far too small is refused and nothing changes.
    EXPECT_EQ(pg->densify(1e-9), 0);
    // The refused step would have needed about 16 / 1e-9 = 1.6e10 points.
    EXPECT_EQ(pg->getRingCollection()->at(0)->getPointCount(), 17);
    // The corners lie on multiples of 2 and stay put; the points between them are collinear and
    // are weeded, which leaves four corners and the closing point.
    pg->generalize(2);
    pg->getCentroid(x, y, a);
    EXPECT_NEAR(a, 16, 1e-9);
    EXPECT_EQ(pg->getRingCollection()->at(0)->getPointCount(), 5);
}

TEST(COruPolygonImpl, AddRingsAppendsCopies) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 1)});
    TOruRef<COruPolygonImpl> other = makePolygon({square(5, 5, 2)});
    EXPECT_EQ(pg->addRings(other.get()), 1);
    EXPECT_EQ(pg->getCount(), 2);
    double x, y, a;
    pg->getCentroid(x, y, a);
    // The areas add up, 1 + 4 = 5, and the envelope must grow to the right edge of the added
    // square, 5 + 2 = 7.
    EXPECT_DOUBLE_EQ(a, 5);
    TOruRef<IOruEnvelope> e(pg->getEnvelope());
    EXPECT_DOUBLE_EQ(e->getMinX() + e->getWidth(), 7);
    e.reset();
    EXPECT_NE(pg->getRingCollection()->at(1), other->getRingCollection()->at(0));
    EXPECT_EQ(pg->addRings(nullptr), 0);
}

// Shape conversion: points within the grid resolution are weeded and rings
// of too few points are left out.
class ShapeFixture : public ::testing::Test {
  protected:
    // The shape is created from the coordinate reference, so that comes first and TearDown frees
    // the two in reverse. A failed ASSERT here skips the test body, but TearDown still runs, which
    // is why both handles start as null.
    void SetUp() override {
        ASSERT_EQ(SgCoordRefCreate(&ref), SG_SUCCESS);
        ASSERT_EQ(SgCoordRefSetXY(ref, -100, -100, 1000), SG_SUCCESS); // resolution 0.001
        ASSERT_EQ(SgShapeCreate(ref, &shape), SG_SUCCESS);
    }
    void TearDown() override {
        SgShapeFree(shape);
        SgCoordRefFree(ref);
    }
    SG_COORDREF ref = nullptr;
    SG_SHAPE shape = nullptr;
};

TEST_F(ShapeFixture, PolygonConversionWeedsAndDropsThinRings) {
    TOruRef<COruPolygonImpl> pg(makePolygon({
        {{0, 0}, {0, 0.0004}, {0, 10}, {10, 10}, {10, 0}}, // (0, 0.0004) is within 0.001
        {{20, 20}, {20, 21}, {20, 20}},                    // two points: left out
        {{30, 30}, {30, 31}, {31, 30}},                    // a triangle is kept
    }));
    ASSERT_EQ(pg->ConvertToSgShape(shape), 0);
    int32_t parts = 0, subparts = 0, points = 0;
    SgShapeGetNumParts(shape, &parts, &subparts);
    SgShapeGetNumPoints(shape, 0, 0, &points);
    EXPECT_EQ(parts, 2);
    // The first ring loses one of its five points and gains a closing one, 5 - 1 + 1 = 5; the
    // triangle closes to 3 + 1 = 4.
    EXPECT_EQ(points, 5 + 4);
}

TEST_F(ShapeFixture, OverlappingRingsFallBackToTheirUnion) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 10), square(5, 5, 10)});
    ASSERT_EQ(pg->ConvertToSgShape(shape), 0);
    double area = 0;
    SgShapeGetArea(shape, 0, &area);
    // The squares share the area from 5 to 10 on both axes, 25, which a union counts once: 100 +
    // 100 - 25 = 175. Adding up the rings would give 200.
    EXPECT_NEAR(area, 175, 1e-6);
}

TEST_F(ShapeFixture, RoundTripKeepsRingsAndHoles) {
    TOruRef<COruPolygonImpl> pg = makePolygon({square(0, 0, 10), reversed(square(2, 2, 3))});
    ASSERT_EQ(pg->ConvertToSgShape(shape), 0);
    TOruRef<IOruFeatureGeometry> back(ConvertFromSgShape(shape));
    ASSERT_NE(back.get(), nullptr);
    EXPECT_EQ(back->getType(), 3);
    EXPECT_EQ(back->getCount(), 2);
    // 100 - 9 = 91 holds only if the second ring comes back as a hole; as an outer ring it would
    // give 109.
    EXPECT_NEAR(areaOf(back.get()), 91, 1e-9);
}

} // namespace
