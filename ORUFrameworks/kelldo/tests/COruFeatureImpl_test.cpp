/*
 * Tests a feature, which joins a row of values with a geometry. Row calls are passed on to the row
 * it holds, and without a row they answer as an empty one would. Reference counts show when the
 * feature takes and gives up its parts. The clone test changes the copy in place, then releases
 * the sources and reads the copy again.
 */
#include <gtest/gtest.h>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruRowImpl.h"
#include "COruVariant.h"
#include "kelldotesthelp.h"

namespace {

// Builds a row with the single field "Area" and the given value. The local references end with
// this function, so the row must hold the fields and values itself.
TOruRef<COruRowImpl> makeRow(double area) {
    TOruRef<COruFieldCollectionImpl> fields(new COruFieldCollectionImpl());
    TOruRef<COruFieldImpl> f(
        new COruFieldImpl(COruUString("Area"), 10L, 2, IOruField::TYPE_DOUBLE));
    fields->add(f.get());
    f.reset();
    TOruRef<COruVariantCollection> values(new COruVariantCollection(1));
    TOruRef<COruVariant> v(new COruVariant(area));
    values->set(0, v.get());
    v.reset();
    return TOruRef<COruRowImpl>(new COruRowImpl(*fields.get(), *values.get()));
}

TEST(FeatureTest, WithoutRowAnswersLikeAnEmptyRow) {
    TOruRef<COruFeatureImpl> f(new COruFeatureImpl());
    EXPECT_EQ(f->getFieldCount(), 0);
    // -1 is also what a row gives for an unknown name, so callers need no separate case for a
    // feature without a row.
    EXPECT_EQ(f->find(COruUString("Area")), -1);
    EXPECT_EQ(f->getField(0), nullptr);
    EXPECT_EQ(f->getValue(0), nullptr);
    EXPECT_TRUE(f->getValueDescription(0).isEmpty());
    EXPECT_EQ(f->getGeometry(), nullptr);
}

TEST(FeatureTest, ForwardsToRowAndHoldsGeometry) {
    TOruRef<COruRowImpl> row = makeRow(3.0);
    TOruRef<FakeGeometry> g(new FakeGeometry(1));
    TOruRef<COruFeatureImpl> f(new COruFeatureImpl(*row.get(), *g.get()));
    // Count 2 is the test's reference plus the feature's.
    EXPECT_EQ(row->getRefCount(), 2);
    EXPECT_EQ(g->getRefCount(), 2);
    // The field is spelled "Area"; finding it as "AREA" shows that letter case is ignored.
    EXPECT_EQ(f->find(COruUString("AREA")), 0);
    TOruRef<COruVariant> v(f->getValue(0));
    EXPECT_DOUBLE_EQ(static_cast<double>(*v.get()), 3.0);
    v.reset();

    TOruRef<FakeGeometry> h(new FakeGeometry(2));
    f->set(h.get());
    // Setting a new geometry releases the old one, so only the test's reference to g is left. The
    // null that follows must leave h in place.
    EXPECT_EQ(g->getRefCount(), 1);
    f->set(nullptr); // ignored
    TOruRef<IOruFeatureGeometry> got(f->getGeometry());
    EXPECT_EQ(got.get(), h.get());
    got.reset();

    // The feature also answers as data (2), object (24) and row (35), besides its own id 8.
    for (long id : {2L, 8L, 24L, 35L}) {
        TOruRef<IOruObject> o(f->queryInterface(id));
        ASSERT_NE(o.get(), nullptr) << id;
    }
    // Once the feature is gone, row and geometry are back to the test's single reference.
    f.reset();
    EXPECT_EQ(row->getRefCount(), 1);
    EXPECT_EQ(h->getRefCount(), 1);
}

// The clone keeps what it shows when the first feature goes, and changing
// its geometry or values in place does not reach the first feature.
TEST(FeatureTest, CloneIsIndependentOfTheSource) {
    TOruRef<COruRowImpl> row = makeRow(3.0);
    TOruRef<FakeGeometry> g(new FakeGeometry(1));
    TOruRef<COruFeatureImpl> f(new COruFeatureImpl(row.get(), g.get()));
    TOruRef<IOruFeature> copy(dynamic_cast<IOruFeature*>(f->clone()));
    ASSERT_NE(copy.get(), nullptr);

    // The cast relies on the clone of a FakeGeometry being a FakeGeometry again.
    TOruRef<FakeGeometry> cg(static_cast<FakeGeometry*>(copy->getGeometry()));
    ASSERT_NE(cg.get(), nullptr);
    EXPECT_NE(cg.get(), g.get());
    cg->value = 50; // as a densify in place would
    cg.reset();
    EXPECT_DOUBLE_EQ(g->value, 1);

    // getValue hands out the stored value and not a copy, so the assignment changes the clone's
    // row; the source row must still read 3.0.
    TOruRef<COruVariant> v(copy->getValue(0));
    *v.get() = 7.0;
    v.reset();
    TOruRef<COruVariant> ov(row->getValue(0));
    EXPECT_DOUBLE_EQ(static_cast<double>(*ov.get()), 3.0);
    ov.reset();

    // The sources are released before the clone is read again, so it cannot be leaning on their
    // row or geometry.
    f.reset();
    row.reset();
    g.reset();
    EXPECT_EQ(copy->getFieldCount(), 1);
    TOruRef<COruVariant> cv(copy->getValue(0));
    EXPECT_DOUBLE_EQ(static_cast<double>(*cv.get()), 7.0);
}

} // namespace
