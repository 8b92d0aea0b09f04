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

void expectEnvelope(IOruGeometry* g, double x0, double y0, double x1, double y1) {
    IOruEnvelope* e = g->getEnvelope();
    ASSERT_NE(e, nullptr);
    EXPECT_DOUBLE_EQ(e->getMinX(), x0);
    EXPECT_DOUBLE_EQ(e->getMinY(), y0);
    EXPECT_DOUBLE_EQ(e->getMinX() + e->getWidth(), x1);
    EXPECT_DOUBLE_EQ(e->getMinY() + e->getHeight(), y1);
    e->release();
}

struct IdCase {
    IOruObject* object;
    std::vector<long> answered;
};

TEST(GeometryInterfaces, EachClassAnswersExactlyItsIds) {
    COruMultiPointImpl* mp = new COruMultiPointImpl();
    COruPolylineImpl* pl = new COruPolylineImpl();
    COruPathImpl* path = new COruPathImpl();
    const IdCase cases[] = {
        {mp, {12, 17, 23, 24}},
        {pl, {12, 17, 24, 31}},
        {path, {1, 17, 24, 26}},
    };
    for (const IdCase& c : cases) {
        for (long id = 0; id < 60; ++id) {
            IOruObject* q = c.object->queryInterface(id);
            const bool expected =
                std::find(c.answered.begin(), c.answered.end(), id) != c.answered.end();
            EXPECT_EQ(q != nullptr, expected) << "id " << id;
            if (q)
                q->release();
        }
    }
    EXPECT_EQ(mp->getType(), 1);
    EXPECT_EQ(pl->getType(), 2);
    EXPECT_EQ(path->getType(), 0);
    EXPECT_EQ(mp->reservedOperation(), 0);
    mp->release();
    pl->release();
    path->release();
}

TEST(COruMultiPointImpl, EnvelopeOfNoPointsIsOriginAndAddPointsWidens) {
    COruMultiPointImpl* mp = new COruMultiPointImpl();
    EXPECT_EQ(mp->isEmpty(), 1);
    expectEnvelope(mp, 0, 0, 0, 0);
    COruMultiPointImpl* other = makeMultiPoint({{5, -2}, {7, 3}});
    EXPECT_EQ(mp->addPoints(other), 1);
    EXPECT_EQ(mp->getCount(), 2);
    expectEnvelope(mp, 5, -2, 7, 3);
    EXPECT_EQ(mp->addPoints(nullptr), 0);
    EXPECT_EQ(mp->addPoints(mp), 1); // appending itself doubles the points
    EXPECT_EQ(mp->getCount(), 4);
    COruPolylineImpl* pl = new COruPolylineImpl();
    EXPECT_EQ(mp->addPoints(pl), 0);
    IOruPoint* p = mp->getPoint(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->getX(), 7);
    p->release();
    EXPECT_EQ(mp->getPoint(4), nullptr);
    pl->release();
    other->release();
    mp->release();
}

TEST(COruMultiPointImpl, CloneCopiesThePoints) {
    COruMultiPointImpl* mp = makeMultiPoint({{1, 1}, {2, 2}});
    COruMultiPointImpl* c = static_cast<COruMultiPointImpl*>(mp->clone());
    c->getPointCollection()->set(0, COruPt(9, 9));
    EXPECT_EQ(mp->getPointCollection()->getPointArray()[0], COruPt(1, 1));
    c->release();
    mp->release();
}

TEST(COruPolylineImpl, BuiltFromParts) {
    const COruPt pts[] = {{0, 0}, {1, 0}, {5, 5}, {6, 5}, {7, 6}};
    unsigned long parts[] = {0, 2};
    COruPolylineImpl* pl = new COruPolylineImpl(const_cast<COruPt*>(pts), 5, 2, parts, 0.0);
    ASSERT_EQ(pl->getCount(), 2);
    IOruPath* p0 = pl->getPath(0);
    IOruPath* p1 = pl->getPath(1);
    IOruPointCollection* c0 = p0->getPoints();
    IOruPointCollection* c1 = p1->getPoints();
    EXPECT_EQ(c0->getCount(), 2);
    EXPECT_EQ(c1->getCount(), 3);
    c0->release();
    c1->release();
    p0->release();
    p1->release();
    EXPECT_EQ(pl->getPath(2), nullptr);
    expectEnvelope(pl, 0, 0, 7, 6);
    pl->release();
}

TEST(COruPolylineImpl, BadOffsetsGiveNoPaths) {
    const COruPt pts[] = {{0, 0}, {1, 0}, {5, 5}};
    struct Case {
        unsigned long parts[2];
        unsigned long count;
    } cases[] = {{{0, 4}, 2}, {{2, 1}, 2}, {{0, 99999999}, 2}};
    for (const Case& c : cases) {
        COruPolylineImpl* pl = new COruPolylineImpl(const_cast<COruPt*>(pts), 3, c.count,
                                                    const_cast<unsigned long*>(c.parts), 0);
        EXPECT_EQ(pl->getCount(), 0);
        EXPECT_EQ(pl->getEnvelope(), nullptr);
        pl->release();
    }
}

TEST(COruPolylineImpl, ToleranceAboveOneE16Generalizes) {
    const COruPt pts[] = {{0.2, 0.3}, {1.4, 0.1}, {2.6, 0.2}};
    unsigned long part = 0;
    COruPolylineImpl* fine = new COruPolylineImpl(const_cast<COruPt*>(pts), 3, 1, &part, 1e-17);
    COruPolylineImpl* snapped = new COruPolylineImpl(const_cast<COruPt*>(pts), 3, 1, &part, 1);
    IOruPath* a = fine->getPath(0);
    IOruPath* b = snapped->getPath(0);
    IOruPointCollection* pa = a->getPoints();
    IOruPointCollection* pb = b->getPoints();
    EXPECT_EQ(pointsOf(pa)[0], COruPt(0.2, 0.3));
    const std::vector<COruPt> s = pointsOf(pb);
    ASSERT_EQ(s.size(), 2u); // (0,0) (1,0) (3,0): the middle one is weeded
    EXPECT_EQ(s[0], COruPt(0, 0));
    EXPECT_EQ(s[1], COruPt(3, 0));
    pa->release();
    pb->release();
    a->release();
    b->release();
    fine->release();
    snapped->release();
}

TEST(COruPolylineImpl, WithoutPathCollection) {
    COruPolylineImpl* pl = new COruPolylineImpl();
    EXPECT_EQ(pl->getPath(0), nullptr);
    EXPECT_EQ(pl->getPaths(), nullptr);
    EXPECT_EQ(pl->getCount(), 0);
    EXPECT_EQ(pl->isEmpty(), 1);
    EXPECT_EQ(pl->getEnvelope(), nullptr);
    COruPolylineImpl* other = makePolyline({{{0, 0}, {2, 3}}});
    EXPECT_EQ(pl->addPaths(other), 1);
    EXPECT_EQ(pl->getCount(), 1);
    expectEnvelope(pl, 0, 0, 2, 3);
    EXPECT_EQ(pl->addPaths(nullptr), 0);
    other->release();
    pl->release();
}

TEST(COruPathCollectionImpl, SetPathKeepsReferencesRight) {
    COruPathCollectionImpl* paths = new COruPathCollectionImpl(2UL);
    COruPathImpl* path = new COruPathImpl();
    EXPECT_EQ(paths->setPath(2, path), 0);
    EXPECT_EQ(path->getRefCount(), 1);
    EXPECT_EQ(paths->setPath(-1, path), 0);
    EXPECT_EQ(paths->setPath(1, path), 1);
    EXPECT_EQ(path->getRefCount(), 2);
    EXPECT_EQ(paths->set(0, path), 1);
    EXPECT_EQ(path->getRefCount(), 3);
    EXPECT_EQ(paths->setPath(0, nullptr), 1);
    EXPECT_EQ(path->getRefCount(), 2);
    EXPECT_EQ(paths->getPath(0), nullptr);
    IOruPath* got = paths->get(1);
    EXPECT_EQ(got, path);
    got->release();
    paths->release();
    EXPECT_EQ(path->getRefCount(), 1);
    path->release();
}

TEST(COruPolylineImpl, UpdateEnvelopeAfterPointsChange) {
    COruPolylineImpl* pl = makePolyline({{{0, 0}, {1, 1}}});
    expectEnvelope(pl, 0, 0, 1, 1);
    COruPathImpl* path = pl->getPathCollection()->at(0);
    const COruPt moved[] = {{-5, 2}, {4, 9}};
    path->set(moved, 2);
    pl->updateEnvelope();
    expectEnvelope(pl, -5, 0 + 2, 4, 9);
    pl->release();
}

TEST(COruPolylineImpl, CloneIsIndependentOfTheSource) {
    COruPolylineImpl* pl = makePolyline({{{0.2, 0.2}, {1.4, 0.1}, {2.6, 0.2}}, {{5, 5}, {6, 6}}});
    COruPolylineImpl* c = static_cast<COruPolylineImpl*>(pl->clone());
    c->generalize(1);
    c->densify(0.1);
    IOruPath* p = pl->getPath(0);
    IOruPointCollection* pc = p->getPoints();
    const std::vector<COruPt> pts = pointsOf(pc);
    ASSERT_EQ(pts.size(), 3u);
    EXPECT_EQ(pts[0], COruPt(0.2, 0.2));
    pc->release();
    p->release();
    // The collection's own clone is deep too.
    COruPathCollectionImpl* pcl =
        static_cast<COruPathCollectionImpl*>(pl->getPathCollection()->clone());
    EXPECT_NE(pcl->at(0), pl->getPathCollection()->at(0));
    pcl->release();
    c->release();
    pl->release();
}

TEST(COruPolylineImpl, DensifyIsBoundedAndAtomic) {
    COruPolylineImpl* pl = makePolyline({{{0, 0}, {10, 0}}, {{0, 1}, {1e7, 1}}});
    EXPECT_EQ(pl->densify(1.0), 0); // the second path would need 1e7 points
    IOruPath* p = pl->getPath(0);
    IOruPointCollection* pc = p->getPoints();
    EXPECT_EQ(pc->getCount(), 2); // the first path was not densified either
    pc->release();
    p->release();
    EXPECT_EQ(pl->densify(1e6), 1);
    EXPECT_NEAR(lengthOf(pl), 10 + 1e7, 1e-6);
    pl->release();
}

} // namespace

namespace {

// Only the path's copy constructor carries the cached envelope over; clones
// calculate their own.
TEST(COruPathImpl, CopyClonesTheCachedEnvelope) {
    const COruPt pts[] = {{1, 2}, {3, 5}};
    COruPathImpl* path = new COruPathImpl(const_cast<COruPt*>(pts), 2, 0);
    IOruEnvelope* e = path->getEnvelope();
    COruPathImpl copy(*path);
    IOruEnvelope* ce = copy.getEnvelope();
    EXPECT_NE(ce, e);
    EXPECT_DOUBLE_EQ(ce->getWidth(), 2);
    COruPathImpl* c = static_cast<COruPathImpl*>(path->clone());
    IOruEnvelope* ke = c->getEnvelope();
    EXPECT_NE(ke, e);
    EXPECT_DOUBLE_EQ(ke->getHeight(), 3);
    ke->release();
    ce->release();
    e->release();
    c->release();
    path->release();
}

} // namespace
