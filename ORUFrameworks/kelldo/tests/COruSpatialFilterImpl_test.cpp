/*
 * Checks a single spatial filter through its setters, its clone and the reference counts of its
 * geometry. The counts show who holds the geometry at a given moment, so temporary references have
 * to be dropped before a count is compared.
 */
#include <gtest/gtest.h>

#include "COruSpatialFilterImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(SpatialFilterTest, RelationGeometryAndFlags) {
    TOruRef<FakeGeometry> g(new FakeGeometry(1));
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
    // One reference is held by g, one by the filter.
    EXPECT_EQ(g->getRefCount(), 2);
    EXPECT_EQ(f->getRelation(), 1);
    f->setRelation(0);
    EXPECT_EQ(f->getRelation(), 0);
    // The area-intersection setter acts on the same state that getRelation() reads: the relation
    // was 0 and is 1 again.
    f->setAreaIntersection(1);
    EXPECT_EQ(f->getRelation(), 1);
    EXPECT_EQ(f->getExtentFlag(), 0);
    f->setExtentFlag(1);
    // Clip is kept as a yes/no flag, so 5 reads back as 1.
    f->setClip(5);
    EXPECT_EQ(f->getClip(), 1);

    // A null geometry is ignored and the filter keeps the one it has.
    f->setGeometry(nullptr);
    TOruRef<IOruGeometry> got(f->getGeometry());
    EXPECT_EQ(got.get(), g.get());
    // Without this, got would still hold g and the count after the replacement would be 2 instead
    // of 1.
    got.reset();

    TOruRef<FakeGeometry> h(new FakeGeometry(2));
    f->setGeometry(h.get());
    EXPECT_EQ(g->getRefCount(), 1);
    EXPECT_EQ(h->getRefCount(), 2);
    for (long id : {24L, 38L}) {
        TOruRef<IOruObject> o(f->queryInterface(id));
        ASSERT_NE(o.get(), nullptr);
    }
    // The references taken by queryInterface() ended with their loop passes, so this one is the
    // last: the filter goes and gives up its hold on h.
    f.reset();
    EXPECT_EQ(h->getRefCount(), 1);
}

TEST(SpatialFilterTest, CloneSharesGeometryAndCopiesSettings) {
    TOruRef<FakeGeometry> g(new FakeGeometry(1));
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 0));
    f->setExtentFlag(1);
    TOruRef<IOruSpatialFilter> c(dynamic_cast<IOruSpatialFilter*>(f->clone()));
    ASSERT_NE(c.get(), nullptr);
    EXPECT_EQ(c->getRelation(), 0);
    EXPECT_EQ(c->getExtentFlag(), 1);
    // Three holders: g itself, the filter and its clone. A deep copy of the geometry would leave
    // the count at 2.
    EXPECT_EQ(g->getRefCount(), 3);
    c.reset();
    // The geometry lives on while the first filter holds it.
    EXPECT_EQ(g->getRefCount(), 2);
    TOruRef<IOruGeometry> got(f->getGeometry());
    EXPECT_EQ(got.get(), g.get());
}

} // namespace
