#include <gtest/gtest.h>

#include "COruFeatureImpl.h"
#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "COruRowImpl.h"
#include "COruVariant.h"
#include "kelldotesthelp.h"

namespace {

COruRowImpl* makeRow(double area) {
    COruFieldCollectionImpl* fields = new COruFieldCollectionImpl();
    COruFieldImpl* f = new COruFieldImpl(COruUString("Area"), 10L, 2, IOruField::TYPE_DOUBLE);
    fields->add(f);
    f->release();
    COruVariantCollection* values = new COruVariantCollection(1);
    COruVariant* v = new COruVariant(area);
    values->set(0, v);
    v->release();
    COruRowImpl* row = new COruRowImpl(*fields, *values);
    fields->release();
    values->release();
    return row;
}

TEST(FeatureTest, WithoutRowAnswersLikeAnEmptyRow) {
    COruFeatureImpl* f = new COruFeatureImpl();
    EXPECT_EQ(f->getFieldCount(), 0);
    EXPECT_EQ(f->find(COruUString("Area")), -1);
    EXPECT_EQ(f->getField(0), nullptr);
    EXPECT_EQ(f->getValue(0), nullptr);
    EXPECT_TRUE(f->getValueDescription(0).isEmpty());
    EXPECT_EQ(f->getGeometry(), nullptr);
    f->release();
}

TEST(FeatureTest, ForwardsToRowAndHoldsGeometry) {
    COruRowImpl* row = makeRow(3.0);
    FakeGeometry* g = new FakeGeometry(1);
    COruFeatureImpl* f = new COruFeatureImpl(*row, *g);
    EXPECT_EQ(row->getRefCount(), 2);
    EXPECT_EQ(g->getRefCount(), 2);
    EXPECT_EQ(f->find(COruUString("AREA")), 0);
    COruVariant* v = f->getValue(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(*v), 3.0);
    v->release();

    FakeGeometry* h = new FakeGeometry(2);
    f->set(h);
    EXPECT_EQ(g->getRefCount(), 1);
    f->set(nullptr); // ignored
    IOruFeatureGeometry* got = f->getGeometry();
    EXPECT_EQ(got, h);
    got->release();

    for (long id : {2L, 8L, 24L, 35L}) {
        IOruObject* o = f->queryInterface(id);
        ASSERT_NE(o, nullptr) << id;
        o->release();
    }
    f->release();
    EXPECT_EQ(row->getRefCount(), 1);
    EXPECT_EQ(h->getRefCount(), 1);
    row->release();
    g->release();
    h->release();
}

// The clone keeps what it shows when the first feature goes, and changing
// its geometry or values in place does not reach the first feature.
TEST(FeatureTest, CloneIsIndependentOfTheSource) {
    COruRowImpl* row = makeRow(3.0);
    FakeGeometry* g = new FakeGeometry(1);
    COruFeatureImpl* f = new COruFeatureImpl(row, g);
    IOruFeature* copy = dynamic_cast<IOruFeature*>(f->clone());
    ASSERT_NE(copy, nullptr);

    FakeGeometry* cg = static_cast<FakeGeometry*>(copy->getGeometry());
    ASSERT_NE(cg, nullptr);
    EXPECT_NE(cg, g);
    cg->value = 50; // as a densify in place would
    cg->release();
    EXPECT_DOUBLE_EQ(g->value, 1);

    COruVariant* v = copy->getValue(0);
    *v = 7.0;
    v->release();
    COruVariant* ov = row->getValue(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(*ov), 3.0);
    ov->release();

    f->release();
    row->release();
    g->release();
    EXPECT_EQ(copy->getFieldCount(), 1);
    COruVariant* cv = copy->getValue(0);
    EXPECT_DOUBLE_EQ(static_cast<double>(*cv), 7.0);
    cv->release();
    copy->release();
}

} // namespace
