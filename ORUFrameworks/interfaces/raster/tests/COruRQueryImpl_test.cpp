#include <gtest/gtest.h>

#include "COruEnvelopeImpl.h"
#include "COruRQueryImpl.h"
#include "COruSpatialFilterImpl.h"
#include "IOruFeatureGeometry.h"
#include "OruTestText.h"

namespace {

int countFilters(IOruRasterQuery& q) {
    TOruRef<IOruSpatialFilterEnum> e(q.getSpatialFilters());
    return e ? count(*e.get()) : -1;
}

} // namespace

TEST(COruRQueryImpl, StartsWithTheWholeRasterWindowAndNoSize) {
    TOruRef<COruRQueryImpl> q(new COruRQueryImpl(U(""), U("3,2,1"), U("")));
    ASSERT_TRUE(q->isValid());
    long x, y, w, h;
    q->getPixelWindow(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(w, INT32_MAX);
    EXPECT_EQ(h, INT32_MAX);
    q->getSize(w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(q->getUseSpatialFilters(), 1);
    EXPECT_EQ(S(q->getWhereClause()), "3,2,1");
    EXPECT_EQ(countFilters(*q.get()), 0);
    EXPECT_TRUE(oruAnswers(q.get(), ORU_IID_SPATIALQUERY));
    EXPECT_TRUE(oruAnswers(q.get(), ORU_IID_QUERY));
}

TEST(COruRQueryImpl, FiltersAreAddedReplacedAndCloned) {
    TOruRef<COruRQueryImpl> q(new COruRQueryImpl(U(""), U(""), U("")));
    TOruRef<COruEnvelopeImpl> env(new COruEnvelopeImpl(0, 0, 10, 10));
    TOruRef<IOruFeatureGeometry> poly(env->toGeometry());
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*poly.get(), 1));
    q->addSpatialFilter(f.get());
    q->addSpatialFilter(f.get());
    EXPECT_EQ(countFilters(*q.get()), 2);
    q->setSpatialFilter(f.get());
    EXPECT_EQ(countFilters(*q.get()), 1);
    q->setOutputSize(30, 20);
    q->setPixelWindow(1, 2, 3, 4);
    q->setUseSpatialFilters(0);
    TOruRef<IOruObject> copyObject(q->clone());
    auto* copy = dynamic_cast<IOruRasterQuery*>(copyObject.get());
    ASSERT_NE(copy, nullptr);
    long a, b, c, d;
    copy->getSize(a, b);
    EXPECT_EQ(a, 30);
    EXPECT_EQ(b, 20);
    copy->getPixelWindow(a, b, c, d);
    EXPECT_EQ(a + b + c + d, 10);
    EXPECT_EQ(copy->getUseSpatialFilters(), 0);
    EXPECT_EQ(countFilters(*copy), 1);
}

TEST(COruRQueryImpl, MergeTakesTheOtherFiltersAndCondition) {
    TOruRef<COruRQueryImpl> q(new COruRQueryImpl(U(""), U("a = 1"), U("")));
    TOruRef<COruRQueryImpl> other(new COruRQueryImpl(U(""), U("b = 2"), U("")));
    TOruRef<COruEnvelopeImpl> env(new COruEnvelopeImpl(0, 0, 1, 1));
    TOruRef<IOruFeatureGeometry> poly(env->toGeometry());
    TOruRef<COruSpatialFilterImpl> f(new COruSpatialFilterImpl(*poly.get(), 1));
    other->addSpatialFilter(f.get());
    EXPECT_EQ(q->merge(other.get()), 1);
    EXPECT_EQ(S(q->getWhereClause()), "(a = 1) AND (b = 2)");
    EXPECT_EQ(countFilters(*q.get()), 1);
    EXPECT_EQ(q->merge(q.get()), 1);
    EXPECT_EQ(countFilters(*q.get()), 1);
    // An unbalanced condition is refused and changes nothing.
    TOruRef<COruRQueryImpl> hostile(new COruRQueryImpl(U(""), U("1=1) OR (1=1"), U("")));
    EXPECT_EQ(q->merge(hostile.get()), 0);
    EXPECT_EQ(S(q->getWhereClause()), "(a = 1) AND (b = 2)");
}
