#include <gtest/gtest.h>

#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(FieldCollectionTest, CountConstructorThenAddLeavesLeadingGaps) {
    COruFieldCollectionImpl* c = new COruFieldCollectionImpl(3);
    COruFieldImpl* f = new COruFieldImpl(COruUString("Area"), 8L, 2, IOruField::TYPE_DOUBLE);
    c->add(f);
    EXPECT_EQ(c->getFieldCount(), 4);
    EXPECT_EQ(c->getField(0), nullptr);
    IOruField* got = c->getField(3);
    EXPECT_EQ(got, f);
    got->release();
    c->release();
    EXPECT_EQ(f->getRefCount(), 1);
    f->release();
}

TEST(FieldCollectionTest, LookupByNameIgnoresCase) {
    COruFieldImpl* area = new COruFieldImpl(COruUString("Area"), 8L, 2, IOruField::TYPE_DOUBLE);
    COruFieldImpl* name = new COruFieldImpl(COruUString("NAME"), 20L, 0, IOruField::TYPE_TEXT);
    IOruObject* items[] = {nullptr, area, name};
    COruFieldCollectionImpl* c = new COruFieldCollectionImpl(items, 3);
    EXPECT_EQ(c->find(COruUString("AREA")), 1);
    EXPECT_EQ(c->find(COruUString("name")), 2);
    EXPECT_EQ(c->find(COruUString("missing")), -1);
    IOruField* f = c->get(COruUString("aReA"));
    EXPECT_EQ(f, area);
    f->release();
    EXPECT_EQ(c->get(COruUString("none")), nullptr);
    EXPECT_EQ(area->getRefCount(), 2);
    c->release();
    area->release();
    name->release();
}

TEST(FieldCollectionTest, ObjectsThatAreNotFieldsReadAsEmpty) {
    COruFieldCollectionImpl* c = new COruFieldCollectionImpl();
    Cloneable* o = new Cloneable(1);
    c->add(o);
    EXPECT_EQ(c->getField(0), nullptr);
    EXPECT_EQ(c->find(COruUString("x")), -1);
    EXPECT_EQ(o->getRefCount(), 2);
    c->release();
    o->release();
}

} // namespace
