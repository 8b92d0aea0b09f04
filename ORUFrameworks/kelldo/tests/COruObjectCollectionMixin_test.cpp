/*
 * Checks the object collection by index and by reference count. An entry holds one reference to
 * its object or is empty; getObject hands the caller a further reference, which must be released
 * before a count is compared. Cloneable carries a number to recognise it by, while Plain stands
 * for objects that cannot be cloned, so the clone test can tell copied entries from emptied ones.
 */
#include <gtest/gtest.h>

#include "COruObjectCollectionImpl.h"
#include "kelldotesthelp.h"

namespace {

int valueAt(const COruObjectCollectionMixin& c, int i) {
    TOruRef<IOruObject> o(c.getObject(i));
    // An empty or missing entry reads as -1, so tests should not store -1 as a value.
    if (!o)
        return -1;
    // The cast is unchecked: use this helper only on collections whose entries are Cloneable
    // objects or empty.
    int v = static_cast<Cloneable*>(o.get())->value;
    return v;
}

TEST(ObjectCollectionTest, AddSetGetHoldOneReferenceEach) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    TOruRef<Cloneable> a(new Cloneable(1));
    TOruRef<Cloneable> b(new Cloneable(2));
    EXPECT_EQ(c->add(a.get()), 1);
    EXPECT_EQ(c->add(b.get()), 1);
    EXPECT_EQ(c->getObjectCount(), 2u);
    EXPECT_EQ(a->getRefCount(), 2);

    TOruRef<IOruObject> got(c->getObject(0));
    EXPECT_EQ(got.get(), a.get());
    EXPECT_EQ(a->getRefCount(), 3); // the caller's reference
    got.reset();

    // Replacing an entry releases what stood there.
    EXPECT_EQ(c->set(0, b.get()), 1);
    EXPECT_EQ(a->getRefCount(), 1);
    // The test holds b once, and entries 0 and 1 hold it once each.
    EXPECT_EQ(b->getRefCount(), 3);

    // Setting an entry to the object it already holds changes nothing.
    EXPECT_EQ(c->set(1, b.get()), 1);
    EXPECT_EQ(b->getRefCount(), 3);

    // Dropping the collection releases its entries, so b falls from 3 to 1.
    c.reset();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST(ObjectCollectionTest, SetPastTheEndGrowsWithEmptyEntries) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    TOruRef<Cloneable> a(new Cloneable(5));
    // The collection is empty, so writing index 5 makes six entries, with 0 to 4 empty.
    EXPECT_EQ(c->set(5, a.get()), 1);
    EXPECT_EQ(c->getObjectCount(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->getObject(i), nullptr) << i;
    EXPECT_EQ(valueAt(*c.get(), 5), 5);
}

TEST(ObjectCollectionTest, OutOfRangeReadsAndBadWritesAreRefused) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    TOruRef<Cloneable> a(new Cloneable(1));
    c->add(a.get());
    EXPECT_EQ(c->getObject(-1), nullptr);
    EXPECT_EQ(c->getObject(1), nullptr);
    // A read far past the end gives null and does not grow the collection, unlike a write; the
    // count is still 1 below.
    EXPECT_EQ(c->getObject(1 << 30), nullptr);
    // A negative index is refused: nothing stored, no reference taken.
    EXPECT_EQ(c->set(-1, a.get()), 0);
    // This is the smallest int, written as a difference because 2147483648 itself does not fit an
    // int.
    EXPECT_EQ(c->set(-2147483647 - 1, a.get()), 0);
    // A null object is refused too and does not clear entry 0: the count of 2 on a below shows
    // that it is still held.
    EXPECT_EQ(c->set(0, nullptr), 0);
    EXPECT_EQ(c->getObjectCount(), 1u);
    EXPECT_EQ(a->getRefCount(), 2);
}

TEST(ObjectCollectionTest, ManyAddsKeepOrder) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    for (int i = 0; i < 1000; ++i) {
        // The test's reference ends with each round, so from then on the collection alone keeps
        // the object alive, also while it grows.
        TOruRef<Cloneable> o(new Cloneable(i));
        ASSERT_EQ(c->add(o.get()), 1);
    }
    ASSERT_EQ(c->getObjectCount(), 1000u);
    // A step of 97 samples eleven entries, from 0 to 970.
    for (int i = 0; i < 1000; i += 97)
        EXPECT_EQ(valueAt(*c.get(), i), i);
}

TEST(ObjectCollectionTest, ArrayConstructorTakesReferencesAndKeepsGaps) {
    TOruRef<Cloneable> a(new Cloneable(1));
    // The same object stands in two entries and is counted for each: 1 for the test and 2 for the
    // collection.
    IOruObject* items[] = {a.get(), nullptr, a.get()};
    COruObjectCollectionMixin c(items, 3);
    EXPECT_EQ(c.getObjectCount(), 3u);
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(c.getObject(1), nullptr);
    EXPECT_EQ(valueAt(c, 2), 1);
}

TEST(ObjectCollectionTest, CountConstructorMakesEmptySlotsNotCapacity) {
    COruObjectCollectionMixin c(3ul);
    TOruRef<Cloneable> a(new Cloneable(9));
    // The three entries made by the constructor already count, so the object goes to index 3 and
    // the total becomes 4.
    c.add(a.get());
    EXPECT_EQ(c.getObjectCount(), 4u);
    EXPECT_EQ(valueAt(c, 3), 9);
    EXPECT_EQ(c.getObject(0), nullptr);
}

// A copy holds clones: changing an object of the copy in place leaves the
// original's object untouched. An object that cannot clone leaves its entry
// empty: the copy never shares an object with its source.
TEST(ObjectCollectionTest, CloneCopiesClonableObjectsAndEmptiesTheOthers) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    TOruRef<Cloneable> a(new Cloneable(7));
    TOruRef<Plain> p(new Plain);
    c->add(a.get());
    // Writing index 2 leaves index 1 empty, so the source has a clonable object, a gap and an
    // object that cannot clone.
    c->set(2, p.get());

    TOruRef<COruObjectCollectionImpl> copy(static_cast<COruObjectCollectionImpl*>(c->clone()));
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(copy->getRefCount(), 1);
    ASSERT_EQ(copy->getObjectCount(), 3u);
    EXPECT_EQ(a->getRefCount(), 2); // no reference added to the original's objects

    TOruRef<IOruObject> o(copy->getObject(0));
    ASSERT_NE(o.get(), a.get());
    static_cast<Cloneable*>(o.get())->value = 99;
    o.reset();
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(copy->getObject(1), nullptr);

    EXPECT_EQ(copy->getObject(2), nullptr);
    EXPECT_EQ(p->getRefCount(), 2); // only the source holds it

    // The counts of a and p reach 1 only once the source is gone as well; the copy held neither of
    // them.
    copy.reset();
    c.reset();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(p->getRefCount(), 1);
}

TEST(ObjectCollectionTest, AnswersOnlyObjectId) {
    TOruRef<COruObjectCollectionImpl> c(new COruObjectCollectionImpl());
    TOruRef<IOruObject> self(c->queryInterface(24));
    EXPECT_NE(self.get(), nullptr);
    // Released first, since self would otherwise add 1 to the count compared below.
    self.reset();
    EXPECT_EQ(c->queryInterface(14), nullptr);
    EXPECT_EQ(c->getRefCount(), 1);
}

} // namespace
