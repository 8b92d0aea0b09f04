#include <gtest/gtest.h>

#include "COruObjectCollectionImpl.h"
#include "kelldotesthelp.h"

namespace {

int valueAt(const COruObjectCollectionMixin& c, int i) {
    IOruObject* o = c.getObject(i);
    if (!o)
        return -1;
    int v = static_cast<Cloneable*>(o)->value;
    o->release();
    return v;
}

TEST(ObjectCollectionTest, AddSetGetHoldOneReferenceEach) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    Cloneable* a = new Cloneable(1);
    Cloneable* b = new Cloneable(2);
    EXPECT_EQ(c->add(a), 1);
    EXPECT_EQ(c->add(b), 1);
    EXPECT_EQ(c->getObjectCount(), 2u);
    EXPECT_EQ(a->getRefCount(), 2);

    IOruObject* got = c->getObject(0);
    EXPECT_EQ(got, a);
    EXPECT_EQ(a->getRefCount(), 3); // the caller's reference
    got->release();

    // Replacing an entry releases what stood there.
    EXPECT_EQ(c->set(0, b), 1);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 3);

    // Setting an entry to the object it already holds changes nothing.
    EXPECT_EQ(c->set(1, b), 1);
    EXPECT_EQ(b->getRefCount(), 3);

    c->release();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 1);
    a->release();
    b->release();
}

TEST(ObjectCollectionTest, SetPastTheEndGrowsWithEmptyEntries) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    Cloneable* a = new Cloneable(5);
    EXPECT_EQ(c->set(5, a), 1);
    EXPECT_EQ(c->getObjectCount(), 6u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(c->getObject(i), nullptr) << i;
    EXPECT_EQ(valueAt(*c, 5), 5);
    c->release();
    a->release();
}

TEST(ObjectCollectionTest, OutOfRangeReadsAndBadWritesAreRefused) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    Cloneable* a = new Cloneable(1);
    c->add(a);
    EXPECT_EQ(c->getObject(-1), nullptr);
    EXPECT_EQ(c->getObject(1), nullptr);
    EXPECT_EQ(c->getObject(1 << 30), nullptr);
    // A negative index is refused: nothing stored, no reference taken.
    EXPECT_EQ(c->set(-1, a), 0);
    EXPECT_EQ(c->set(-2147483647 - 1, a), 0);
    EXPECT_EQ(c->set(0, nullptr), 0);
    EXPECT_EQ(c->getObjectCount(), 1u);
    EXPECT_EQ(a->getRefCount(), 2);
    c->release();
    a->release();
}

TEST(ObjectCollectionTest, ManyAddsKeepOrder) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    for (int i = 0; i < 1000; ++i) {
        Cloneable* o = new Cloneable(i);
        ASSERT_EQ(c->add(o), 1);
        o->release();
    }
    ASSERT_EQ(c->getObjectCount(), 1000u);
    for (int i = 0; i < 1000; i += 97)
        EXPECT_EQ(valueAt(*c, i), i);
    c->release();
}

TEST(ObjectCollectionTest, ArrayConstructorTakesReferencesAndKeepsGaps) {
    Cloneable* a = new Cloneable(1);
    IOruObject* items[] = {a, nullptr, a};
    COruObjectCollectionMixin c(items, 3);
    EXPECT_EQ(c.getObjectCount(), 3u);
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(c.getObject(1), nullptr);
    EXPECT_EQ(valueAt(c, 2), 1);
    a->release();
}

TEST(ObjectCollectionTest, CountConstructorMakesEmptySlotsNotCapacity) {
    COruObjectCollectionMixin c(3ul);
    Cloneable* a = new Cloneable(9);
    c.add(a);
    EXPECT_EQ(c.getObjectCount(), 4u);
    EXPECT_EQ(valueAt(c, 3), 9);
    EXPECT_EQ(c.getObject(0), nullptr);
    a->release();
}

// A copy holds clones: changing an object of the copy in place leaves the
// original's object untouched. An object that cannot clone leaves its entry
// empty: the copy never shares an object with its source.
TEST(ObjectCollectionTest, CloneCopiesClonableObjectsAndEmptiesTheOthers) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    Cloneable* a = new Cloneable(7);
    Plain* p = new Plain;
    c->add(a);
    c->set(2, p);

    COruObjectCollectionImpl* copy = static_cast<COruObjectCollectionImpl*>(c->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getRefCount(), 1);
    ASSERT_EQ(copy->getObjectCount(), 3u);
    EXPECT_EQ(a->getRefCount(), 2); // no reference added to the original's objects

    IOruObject* o = copy->getObject(0);
    ASSERT_NE(o, a);
    static_cast<Cloneable*>(o)->value = 99;
    o->release();
    EXPECT_EQ(a->value, 7);
    EXPECT_EQ(copy->getObject(1), nullptr);

    EXPECT_EQ(copy->getObject(2), nullptr);
    EXPECT_EQ(p->getRefCount(), 2); // only the source holds it

    copy->release();
    c->release();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(p->getRefCount(), 1);
    a->release();
    p->release();
}

TEST(ObjectCollectionTest, AnswersOnlyObjectId) {
    COruObjectCollectionImpl* c = new COruObjectCollectionImpl();
    IOruObject* self = c->queryInterface(24);
    EXPECT_NE(self, nullptr);
    self->release();
    EXPECT_EQ(c->queryInterface(14), nullptr);
    EXPECT_EQ(c->getRefCount(), 1);
    c->release();
}

} // namespace
