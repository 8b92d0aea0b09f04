#include <gtest/gtest.h>

#include "COruSpatialFilterImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(SpatialFilterTest, RelationGeometryAndFlags) {
    FakeGeometry* g = new FakeGeometry(1);
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
    EXPECT_EQ(g->getRefCount(), 2);
    EXPECT_EQ(f->getRelation(), 1);
    f->setRelation(0);
    EXPECT_EQ(f->getRelation(), 0);
    f->setAreaIntersection(1);
    EXPECT_EQ(f->getRelation(), 1);
    EXPECT_EQ(f->getExtentFlag(), 0);
    f->setExtentFlag(1);
    f->setClip(5);
    EXPECT_EQ(f->getClip(), 1);

    f->setGeometry(nullptr);
    IOruGeometry* got = f->getGeometry();
    EXPECT_EQ(got, g);
    got->release();

    FakeGeometry* h = new FakeGeometry(2);
    f->setGeometry(h);
    EXPECT_EQ(g->getRefCount(), 1);
    EXPECT_EQ(h->getRefCount(), 2);
    for (long id : {24L, 38L}) {
        IOruObject* o = f->queryInterface(id);
        ASSERT_NE(o, nullptr);
        o->release();
    }
    f->release();
    EXPECT_EQ(h->getRefCount(), 1);
    g->release();
    h->release();
}

TEST(SpatialFilterTest, CloneSharesGeometryAndCopiesSettings) {
    FakeGeometry* g = new FakeGeometry(1);
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 0);
    f->setExtentFlag(1);
    IOruSpatialFilter* c = dynamic_cast<IOruSpatialFilter*>(f->clone());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getRelation(), 0);
    EXPECT_EQ(c->getExtentFlag(), 1);
    EXPECT_EQ(g->getRefCount(), 3);
    c->release();
    // The geometry lives on while the first filter holds it.
    EXPECT_EQ(g->getRefCount(), 2);
    IOruGeometry* got = f->getGeometry();
    EXPECT_EQ(got, g);
    got->release();
    f->release();
    g->release();
}

} // namespace
