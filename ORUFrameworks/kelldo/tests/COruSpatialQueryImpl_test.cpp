#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruQueryImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "kelldotesthelp.h"

namespace {

COruSpatialQueryImpl* spatialQuery(const char* where) {
    return new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(where), COruUString());
}

void addFilter(IOruSpatialQuery* q, double value) {
    FakeGeometry* g = new FakeGeometry(value);
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
    q->addSpatialFilter(f);
    f->release();
    g->release();
}

std::vector<double> filterValues(IOruSpatialQuery* q) {
    std::vector<double> out;
    IOruSpatialFilterEnum* e = q->getSpatialFilters();
    while (IOruSpatialFilter* f = e->next()) {
        IOruGeometry* g = f->getGeometry();
        out.push_back(static_cast<FakeGeometry*>(g)->value);
        g->release();
        f->release();
    }
    e->release();
    return out;
}

TEST(SpatialQueryTest, AnswersQueryAndSpatialIdsAndKeepsFilters) {
    COruSpatialQueryImpl* q = spatialQuery("");
    for (long id : {24L, 32L, 40L}) {
        IOruObject* o = q->queryInterface(id);
        ASSERT_NE(o, nullptr) << id;
        o->release();
    }
    FakeGeometry* g = new FakeGeometry(3);
    COruSpatialFilterImpl* f = new COruSpatialFilterImpl(*g, 1);
    q->addSpatialFilter(f);
    EXPECT_EQ(f->getRefCount(), 2);
    q->addSpatialFilter(nullptr);
    IOruSpatialFilterEnum* e = q->getSpatialFilters();
    EXPECT_EQ(count(*e), 1);
    e->release();
    q->release();
    EXPECT_EQ(f->getRefCount(), 1);
    f->release();
    g->release();
}

TEST(SpatialQueryTest, MergeAddsTheOthersFiltersAndClip) {
    COruSpatialQueryImpl* q = spatialQuery("X = 1");
    addFilter(q, 1);
    COruSpatialQueryImpl* other = spatialQuery("Y = 2");
    addFilter(other, 2);
    other->setClip(1);
    EXPECT_EQ(q->merge(other), 1);
    EXPECT_EQ(filterValues(q), (std::vector<double>{1, 2}));
    EXPECT_EQ(q->getClip(), 1);
    std::string where;
    q->getWhereClause().toUTF8String(where);
    EXPECT_EQ(where, "(X = 1) AND (Y = 2)");

    // A plain query merges its attributes only.
    COruQueryImpl* plain = new COruQueryImpl(COruUString(""), COruUString("Z = 3"), COruUString());
    EXPECT_EQ(q->merge(plain), 1);
    EXPECT_EQ(filterValues(q).size(), 2u);
    plain->release();

    // A refused merge adds no filters either.
    COruSpatialQueryImpl* hostile = spatialQuery("1=1) OR (1=1");
    addFilter(hostile, 9);
    EXPECT_EQ(q->merge(hostile), 0);
    EXPECT_EQ(filterValues(q).size(), 2u);
    hostile->release();
    other->release();
    q->release();
}

TEST(SpatialQueryTest, CloneCopiesFiltersAndAttributes) {
    COruSpatialQueryImpl* q = spatialQuery("X = 1");
    addFilter(q, 4);
    q->setClip(1);
    IOruSpatialQuery* c = dynamic_cast<IOruSpatialQuery*>(q->clone());
    ASSERT_NE(c, nullptr);
    addFilter(q, 5);
    EXPECT_EQ(filterValues(c), (std::vector<double>{4}));
    EXPECT_EQ(c->getClip(), 1);
    std::string where;
    c->getWhereClause().toUTF8String(where);
    EXPECT_EQ(where, "X = 1");
    c->release();
    q->release();
}

} // namespace
