/*
 * Checks a field collection filled by count, by array and by add: entries read back as fields, are
 * found by name whatever the case, and hold one reference each. TOruRef owns what the calls hand
 * out, so each expected count includes the test's own reference.
 */
#include <gtest/gtest.h>

#include "COruFieldCollectionImpl.h"
#include "COruFieldImpl.h"
#include "kelldotesthelp.h"

namespace {

TEST(FieldCollectionTest, CountConstructorThenAddLeavesLeadingGaps) {
    TOruRef<COruFieldCollectionImpl> c(new COruFieldCollectionImpl(3));
    TOruRef<COruFieldImpl> f(new COruFieldImpl(COruUString("Area"), 8L, 2, IOruField::TYPE_DOUBLE));
    c->add(f.get());
    EXPECT_EQ(c->getFieldCount(), 4);
    EXPECT_EQ(c->getField(0), nullptr);
    // Three empty entries come first, so the added field lands at index 3. The reference got holds
    // must be dropped before the count is read.
    TOruRef<IOruField> got(c->getField(3));
    EXPECT_EQ(got.get(), f.get());
    got.reset();
    c.reset();
    EXPECT_EQ(f->getRefCount(), 1);
}

TEST(FieldCollectionTest, LookupByNameIgnoresCase) {
    TOruRef<COruFieldImpl> area(
        new COruFieldImpl(COruUString("Area"), 8L, 2, IOruField::TYPE_DOUBLE));
    TOruRef<COruFieldImpl> name(
        new COruFieldImpl(COruUString("NAME"), 20L, 0, IOruField::TYPE_TEXT));
    IOruObject* items[] = {nullptr, area.get(), name.get()};
    TOruRef<COruFieldCollectionImpl> c(new COruFieldCollectionImpl(items, 3));
    EXPECT_EQ(c->find(COruUString("AREA")), 1);
    EXPECT_EQ(c->find(COruUString("name")), 2);
    EXPECT_EQ(c->find(COruUString("missing")), -1);
    TOruRef<IOruField> f(c->get(COruUString("aReA")));
    EXPECT_EQ(f.get(), area.get());
    f.reset();
    EXPECT_EQ(c->get(COruUString("none")), nullptr);
    // One reference is the test's and one the collection's; find and the released get left none
    // behind.
    EXPECT_EQ(area->getRefCount(), 2);
}

TEST(FieldCollectionTest, ObjectsThatAreNotFieldsReadAsEmpty) {
    TOruRef<COruFieldCollectionImpl> c(new COruFieldCollectionImpl());
    TOruRef<Cloneable> o(new Cloneable(1));
    c->add(o.get());
    EXPECT_EQ(c->getField(0), nullptr);
    // The name search has to step over an entry that is no field.
    EXPECT_EQ(c->find(COruUString("x")), -1);
    EXPECT_EQ(o->getRefCount(), 2);
}

} // namespace
