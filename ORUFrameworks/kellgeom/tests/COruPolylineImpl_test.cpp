// Multipoints, paths, path collections and polylines.
#include "COruPolylineImpl.h"

#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruMultiPointImpl.h"
#include "COruPathCollectionImpl.h"
#include "COruPathImpl.h"
#include "COruPointCollectionImpl.h"
#include "IOruPointCollection.h"
#include "geomtesthelp.h"

namespace {

// Compares an envelope with its two corners, deriving the far one from the minimum plus the size.
// The ASSERT leaves just this helper when there is no envelope, so the calling test carries on
// after the failure.
void expectEnvelope(IOruGeometry* g, double x0, double y0, double x1, double y1) {
    TOruRef<IOruEnvelope> e(g->getEnvelope());
    ASSERT_NE(e.get(), nullptr);
    EXPECT_DOUBLE_EQ(e->getMinX(), x0);
    EXPECT_DOUBLE_EQ(e->getMinY(), y0);
    EXPECT_DOUBLE_EQ(e->getMinX() + e->getWidth(), x1);
    EXPECT_DOUBLE_EQ(e->getMinY() + e->getHeight(), y1);
}

// The object pointer is borrowed: the TOruRef variables of the test must outlive the table.
struct IdCase {
    IOruObject* object;
    std::vector<long> answered;
};

TEST(GeometryInterfaces, EachClassAnswersExactlyItsIds) {
    TOruRef<COruMultiPointImpl> mp(new COruMultiPointImpl());
    TOruRef<COruPolylineImpl> pl(new COruPolylineImpl());
    TOruRef<COruPathImpl> path(new COruPathImpl());
    const IdCase cases[] = {
        {mp.get(), {12, 17, 23, 24}},
        {pl.get(), {12, 17, 24, 31}},
        {path.get(), {1, 17, 24, 26}},
    };
    for (const IdCase& c : cases) {
        // Walking through all ids from 0 to 59, not just the listed ones, also catches a class
        // that answers an id it should refuse.
        for (long id = 0; id < 60; ++id) {
            TOruRef<IOruObject> q(c.object->queryInterface(id));
            const bool expected =
                std::find(c.answered.begin(), c.answered.end(), id) != c.answered.end();
            EXPECT_EQ(q.get() != nullptr, expected) << "id " << id;
        }
    }
    EXPECT_EQ(mp->getType(), 1);
    EXPECT_EQ(pl->getType(), 2);
    EXPECT_EQ(path->getType(), 0);
    EXPECT_EQ(mp->reservedOperation(), 0);
}

TEST(COruMultiPointImpl, EnvelopeOfNoPointsIsOriginAndAddPointsWidens) {
    TOruRef<COruMultiPointImpl> mp(new COruMultiPointImpl());
    EXPECT_EQ(mp->isEmpty(), 1);
    // Unlike a polyline or polygon without parts, an empty multipoint returns an envelope, with
    // all values zero.
    expectEnvelope(mp.get(), 0, 0, 0, 0);
    TOruRef<COruMultiPointImpl> other = makeMultiPoint({{5, -2}, {7, 3}});
    EXPECT_EQ(mp->addPoints(other.get()), 1);
    EXPECT_EQ(mp->getCount(), 2);
    // The zero envelope is not merged in: the minimum x becomes 5, not 0.
    expectEnvelope(mp.get(), 5, -2, 7, 3);
    EXPECT_EQ(mp->addPoints(nullptr), 0);
    // Source and target are the same array here, so the append has to cope with the array growing
    // while it is the one being read: 2 + 2 = 4 points.
    EXPECT_EQ(mp->addPoints(mp.get()), 1); // appending itself doubles the points
    EXPECT_EQ(mp->getCount(), 4);
    TOruRef<COruPolylineImpl> pl(new COruPolylineImpl());
    // The argument's actual class matters: a polyline is refused with 0, as null is.
    EXPECT_EQ(mp->addPoints(pl.get()), 0);
    TOruRef<IOruPoint> p(mp->getPoint(1));
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(p->getX(), 7);
    p.reset();
    // With four points the last index is 3; an index equal to the count gives null.
    EXPECT_EQ(mp->getPoint(4), nullptr);
}

TEST(COruMultiPointImpl, CloneCopiesThePoints) {
    TOruRef<COruMultiPointImpl> mp = makeMultiPoint({{1, 1}, {2, 2}});
    TOruRef<COruMultiPointImpl> c(static_cast<COruMultiPointImpl*>(mp->clone()));
    // Writing through the clone's own collection shows whether the two objects share a point
    // array.
    c->getPointCollection()->set(0, COruPt(9, 9));
    EXPECT_EQ(mp->getPointCollection()->getPointArray()[0], COruPt(1, 1));
}

TEST(COruPolylineImpl, BuiltFromParts) {
    const COruPt pts[] = {{0, 0}, {1, 0}, {5, 5}, {6, 5}, {7, 6}};
    unsigned long parts[] = {0, 2};
    // An offset is the index of a path's first point, and a path ends where the next begins or the
    // points run out: path 0 gets points 0 and 1, path 1 gets points 2 to 4.
    TOruRef<COruPolylineImpl> pl(new COruPolylineImpl(const_cast<COruPt*>(pts), 5, 2, parts, 0.0));
    ASSERT_EQ(pl->getCount(), 2);
    TOruRef<IOruPath> p0(pl->getPath(0));
    TOruRef<IOruPath> p1(pl->getPath(1));
    TOruRef<IOruPointCollection> c0(p0->getPoints());
    TOruRef<IOruPointCollection> c1(p1->getPoints());
    EXPECT_EQ(c0->getCount(), 2);
    EXPECT_EQ(c1->getCount(), 3);
    c0.reset();
    c1.reset();
    p0.reset();
    p1.reset();
    EXPECT_EQ(pl->getPath(2), nullptr);
    expectEnvelope(pl.get(), 0, 0, 7, 6);
}

TEST(COruPolylineImpl, BadOffsetsGiveNoPaths) {
    const COruPt pts[] = {{0, 0}, {1, 0}, {5, 5}};
    struct Case {
        unsigned long parts[2];
        unsigned long count;
    } cases[] = {{{0, 4}, 2}, {{2, 1}, 2}, {{0, 99999999}, 2}};
    // Either an offset lies past the three points or the second is smaller than the first. The
    // first offset of 0 is valid in two of the cases, yet no path is built from it: the offsets
    // are accepted or refused as a whole.
    for (const Case& c : cases) {
        TOruRef<COruPolylineImpl> pl(new COruPolylineImpl(const_cast<COruPt*>(pts), 3, c.count,
                                                          const_cast<unsigned long*>(c.parts), 0));
        EXPECT_EQ(pl->getCount(), 0);
        EXPECT_EQ(pl->getEnvelope(), nullptr);
    }
}

TEST(COruPolylineImpl, ToleranceAboveOneE16Generalizes) {
    const COruPt pts[] = {{0.2, 0.3}, {1.4, 0.1}, {2.6, 0.2}};
    unsigned long part = 0;
    // A tolerance of 1e-17 is under the limit, so the points are stored exactly as given; with 1
    // they are snapped and weeded during construction.
    TOruRef<COruPolylineImpl> fine(
        new COruPolylineImpl(const_cast<COruPt*>(pts), 3, 1, &part, 1e-17));
    TOruRef<COruPolylineImpl> snapped(
        new COruPolylineImpl(const_cast<COruPt*>(pts), 3, 1, &part, 1));
    TOruRef<IOruPath> a(fine->getPath(0));
    TOruRef<IOruPath> b(snapped->getPath(0));
    TOruRef<IOruPointCollection> pa(a->getPoints());
    TOruRef<IOruPointCollection> pb(b->getPoints());
    EXPECT_EQ(pointsOf(pa.get())[0], COruPt(0.2, 0.3));
    const std::vector<COruPt> s = pointsOf(pb.get());
    ASSERT_EQ(s.size(), 2u); // (0,0) (1,0) (3,0): the middle one is weeded
    EXPECT_EQ(s[0], COruPt(0, 0));
    EXPECT_EQ(s[1], COruPt(3, 0));
}

TEST(COruPolylineImpl, WithoutPathCollection) {
    TOruRef<COruPolylineImpl> pl(new COruPolylineImpl());
    EXPECT_EQ(pl->getPath(0), nullptr);
    EXPECT_EQ(pl->getPaths(), nullptr);
    EXPECT_EQ(pl->getCount(), 0);
    EXPECT_EQ(pl->isEmpty(), 1);
    EXPECT_EQ(pl->getEnvelope(), nullptr);
    TOruRef<COruPolylineImpl> other = makePolyline({{{0, 0}, {2, 3}}});
    // A default polyline has no path collection, so addPaths has to provide one before it can
    // append.
    EXPECT_EQ(pl->addPaths(other.get()), 1);
    EXPECT_EQ(pl->getCount(), 1);
    expectEnvelope(pl.get(), 0, 0, 2, 3);
    EXPECT_EQ(pl->addPaths(nullptr), 0);
}

TEST(COruPathCollectionImpl, SetPathKeepsReferencesRight) {
    TOruRef<COruPathCollectionImpl> paths(new COruPathCollectionImpl(2UL));
    TOruRef<COruPathImpl> path(new COruPathImpl());
    // Valid indexes for two slots are 0 and 1. A refused call must not keep a reference, so the
    // count stays at the 1 held by the test.
    EXPECT_EQ(paths->setPath(2, path.get()), 0);
    EXPECT_EQ(path->getRefCount(), 1);
    EXPECT_EQ(paths->setPath(-1, path.get()), 0);
    // Each slot holds its own reference, even when both hold the same path: the count goes to 2
    // here and to 3 with slot 0.
    EXPECT_EQ(paths->setPath(1, path.get()), 1);
    EXPECT_EQ(path->getRefCount(), 2);
    EXPECT_EQ(paths->set(0, path.get()), 1);
    EXPECT_EQ(path->getRefCount(), 3);
    // Null is a valid value: it empties the slot and releases the path that was there.
    EXPECT_EQ(paths->setPath(0, nullptr), 1);
    EXPECT_EQ(path->getRefCount(), 2);
    EXPECT_EQ(paths->getPath(0), nullptr);
    TOruRef<IOruPath> got(paths->get(1));
    EXPECT_EQ(got.get(), path.get());
    // Both got and slot 1 still hold the path. Once they let go, the count must be back at the
    // test's own 1.
    got.reset();
    paths.reset();
    EXPECT_EQ(path->getRefCount(), 1);
}

TEST(COruPolylineImpl, UpdateEnvelopeAfterPointsChange) {
    TOruRef<COruPolylineImpl> pl = makePolyline({{{0, 0}, {1, 1}}});
    expectEnvelope(pl.get(), 0, 0, 1, 1);
    // at() lends the path without adding a reference, so it is not wrapped in a TOruRef.
    COruPathImpl* path = pl->getPathCollection()->at(0);
    const COruPt moved[] = {{-5, 2}, {4, 9}};
    path->set(moved, 2);
    // The points were changed on the path itself, not through the polyline, so the polyline is
    // told to work out its envelope again. The old corner (0, 0) must be gone: y now starts at 2.
    pl->updateEnvelope();
    expectEnvelope(pl.get(), -5, 0 + 2, 4, 9);
}

TEST(COruPolylineImpl, CloneIsIndependentOfTheSource) {
    TOruRef<COruPolylineImpl> pl =
        makePolyline({{{0.2, 0.2}, {1.4, 0.1}, {2.6, 0.2}}, {{5, 5}, {6, 6}}});
    TOruRef<COruPolylineImpl> c(static_cast<COruPolylineImpl*>(pl->clone()));
    // Generalizing would cut the first path to two points and densifying would add many, so the
    // source's three unchanged points show that nothing is shared.
    c->generalize(1);
    c->densify(0.1);
    TOruRef<IOruPath> p(pl->getPath(0));
    TOruRef<IOruPointCollection> pc(p->getPoints());
    const std::vector<COruPt> pts = pointsOf(pc.get());
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0], COruPt(0.2, 0.2));
    pc.reset();
    p.reset();
    // The collection's own clone is deep too.
    TOruRef<COruPathCollectionImpl> pcl(
        static_cast<COruPathCollectionImpl*>(pl->getPathCollection()->clone()));
    // The path objects themselves must differ; a copied list of the same paths would fail here.
    EXPECT_NE(pcl->at(0), pl->getPathCollection()->at(0));
}

TEST(COruPolylineImpl, DensifyIsBoundedAndAtomic) {
    TOruRef<COruPolylineImpl> pl = makePolyline({{{0, 0}, {10, 0}}, {{0, 1}, {1e7, 1}}});
    // All paths are checked before one is changed. The first alone would be fine, with ten steps
    // of 1, but it must stay at two points because the second is refused.
    EXPECT_EQ(pl->densify(1.0), 0); // the second path would need 1e7 points
    TOruRef<IOruPath> p(pl->getPath(0));
    TOruRef<IOruPointCollection> pc(p->getPoints());
    EXPECT_EQ(pc->getCount(), 2); // the first path was not densified either
    pc.reset();
    p.reset();
    // The step is longer than the first path and cuts the second into ten pieces. New points lie
    // on the existing segments, so the total length stays the same.
    EXPECT_EQ(pl->densify(1e6), 1);
    EXPECT_NEAR(lengthOf(pl.get()), 10 + 1e7, 1e-6);
}

} // namespace

namespace {

// Only the path's copy constructor carries the cached envelope over; clones
// calculate their own.
TEST(COruPathImpl, CopyClonesTheCachedEnvelope) {
    const COruPt pts[] = {{1, 2}, {3, 5}};
    TOruRef<COruPathImpl> path(new COruPathImpl(const_cast<COruPt*>(pts), 2, 0));
    // Asking for the envelope fills the path's cache before the copy is made. Holding it in e also
    // keeps that object alive, so the pointer comparisons below are against a live envelope.
    TOruRef<IOruEnvelope> e(path->getEnvelope());
    COruPathImpl copy(*path.get());
    TOruRef<IOruEnvelope> ce(copy.getEnvelope());
    EXPECT_NE(ce.get(), e.get());
    EXPECT_DOUBLE_EQ(ce->getWidth(), 2);
    // The clone's envelope must be a separate object with the same extent: height 5 - 2 = 3.
    TOruRef<COruPathImpl> c(static_cast<COruPathImpl*>(path->clone()));
    TOruRef<IOruEnvelope> ke(c->getEnvelope());
    EXPECT_NE(ke.get(), e.get());
    EXPECT_DOUBLE_EQ(ke->getHeight(), 3);
}

} // namespace
