/*
 * Checks the query that carries spatial filters besides its attributes: which interfaces it
 * answers to, how it holds its filters, and what merge() and clone() do with them. addFilter()
 * tags a filter with a number through its geometry and filterValues() reads these numbers back in
 * order, so a test can tell whose filters a query ended up with.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COruQueryImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "kelldotesthelp.h"

namespace {

// The where clause is the one part that varies between the tests; the field list and the third
// argument are the same throughout.
TOruRef<COruSpatialQueryImpl> spatialQuery(const char* where) {
    return TOruRef<COruSpatialQueryImpl>(
        new COruSpatialQueryImpl(COruUString("#ALL#"), COruUString(where), COruUString()));
}

// The local references end on return, so the query must hold the filter for filterValues() to find
// it later.
void addFilter(IOruSpatialQuery* q, double value) {
    TOruRef<FakeGeometry> g(new FakeGeometry(value));
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
    q->addSpatialFilter(f.get());
}

// A new enumerator is fetched per call, so repeated calls on one query do not continue from each
// other's position.
std::vector<double> filterValues(IOruSpatialQuery* q) {
    std::vector<double> out;
    TOruRef<IOruSpatialFilterEnum> e(q->getSpatialFilters());
    for (TOruRef<IOruSpatialFilter> f(e->next()); f; f.reset(e->next())) {
        TOruRef<IOruGeometry> g(f->getGeometry());
        out.push_back(static_cast<FakeGeometry*>(g.get())->value);
    }
    return out;
}

TEST(SpatialQueryTest, AnswersQueryAndSpatialIdsAndKeepsFilters) {
    TOruRef<COruSpatialQueryImpl> q = spatialQuery("");
    for (long id : {24L, 32L, 40L}) {
        TOruRef<IOruObject> o(q->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    TOruRef<FakeGeometry> g(new FakeGeometry(3));
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*g.get(), 1));
    q->addSpatialFilter(f.get());
    EXPECT_EQ(f->getRefCount(), 2);
    // A null filter is not stored: the count below stays 1.
    q->addSpatialFilter(nullptr);
    TOruRef<IOruSpatialFilterEnum> e(q->getSpatialFilters());
    EXPECT_EQ(count(*e.get()), 1);
    // The enumerator must go before the query, since it can keep the filters alive by itself and
    // the last count would then not drop to 1.
    e.reset();
    q.reset();
    EXPECT_EQ(f->getRefCount(), 1);
}

TEST(SpatialQueryTest, MergeAddsTheOthersFiltersAndClip) {
    TOruRef<COruSpatialQueryImpl> q = spatialQuery("X = 1");
    addFilter(q.get(), 1);
    TOruRef<COruSpatialQueryImpl> other = spatialQuery("Y = 2");
    addFilter(other.get(), 2);
    other->setClip(1);
    EXPECT_EQ(q->merge(other.get()), 1);
    // The query's own filters come first, the other's are appended.
    EXPECT_EQ(filterValues(q.get()), (std::vector<double>{1, 2}));
    // Clip was set on the other query alone, so the merge has carried it over.
    EXPECT_EQ(q->getClip(), 1);
    std::string where;
    q->getWhereClause().toUTF8String(where);
    // Both clauses are put in parentheses, so that an OR inside one of them cannot bind across the
    // AND.
    EXPECT_EQ(where, "(X = 1) AND (Y = 2)");

    // A plain query merges its attributes only.
    TOruRef<COruQueryImpl> plain(
        new COruQueryImpl(COruUString(""), COruUString("Z = 3"), COruUString()));
    EXPECT_EQ(q->merge(plain.get()), 1);
    EXPECT_EQ(filterValues(q.get()).size(), 2u);
    plain.reset();

    // A refused merge adds no filters either.
    TOruRef<COruSpatialQueryImpl> hostile = spatialQuery("1=1) OR (1=1");
    // Put in parentheses this text would give (...) AND (1=1) OR (1=1), with the OR outside and
    // true for every row. isBalancedWhereClause() is false for it, and merge() answers 0.
    addFilter(hostile.get(), 9);
    EXPECT_EQ(q->merge(hostile.get()), 0);
    EXPECT_EQ(filterValues(q.get()).size(), 2u);
}

TEST(SpatialQueryTest, CloneCopiesFiltersAndAttributes) {
    TOruRef<COruSpatialQueryImpl> q = spatialQuery("X = 1");
    addFilter(q.get(), 4);
    q->setClip(1);
    TOruRef<IOruSpatialQuery> c(dynamic_cast<IOruSpatialQuery*>(q->clone()));
    ASSERT_NE(c.get(), nullptr);
    // Added after the clone was made: the clone has to keep a list of its own and still show {4},
    // not {4, 5}.
    addFilter(q.get(), 5);
    EXPECT_EQ(filterValues(c.get()), (std::vector<double>{4}));
    EXPECT_EQ(c->getClip(), 1);
    std::string where;
    c->getWhereClause().toUTF8String(where);
    EXPECT_EQ(where, "X = 1");
}

} // namespace
