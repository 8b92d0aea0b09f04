/*
 * Exercises the reference-counted object list through a fixture that gives each test an empty list
 * and four fresh objects. The walk helper turns a list into a vector of plain pointers, so that
 * order and repeats can be compared in one step, and it leaves the reference counts as they were.
 * After each test the fixture drops the list and checks that the objects are back at one
 * reference, so a leaked reference fails the test that caused it.
 */
#include <vector>

#include <gtest/gtest.h>

#include "COruObjectList.h"

namespace {

class ObjectListItem : public TOruObject<IOruObject> {};

std::vector<IOruObject*> walk(COruObjectList* list) {
    std::vector<IOruObject*> out;
    // getNext moves pos on itself and sets it to null after the last element, so the loop has no
    // step of its own. The reference it returns is given back by o at the end of each pass.
    for (COruPosition* pos = list->getHeadPosition(); pos;) {
        TOruRef<IOruObject> o(list->getNext(pos));
        out.push_back(o.get());
    }
    return out;
}

class ListTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (TOruRef<ObjectListItem>& p : items)
            p.reset(new ObjectListItem);
        a = items[0].get();
        b = items[1].get();
        c = items[2].get();
        d = items[3].get();
        held.reset(new COruObjectList);
        list = held.get();
    }
    void TearDown() override {
        // The list has to go first, as its references would otherwise show up in the counts below.
        held.reset();
        for (const TOruRef<ObjectListItem>& p : items)
            EXPECT_EQ(p->getRefCount(), 1);
    }
    TOruRef<ObjectListItem> items[4];
    ObjectListItem* a = nullptr;
    ObjectListItem* b = nullptr;
    ObjectListItem* c = nullptr;
    ObjectListItem* d = nullptr;
    TOruRef<COruObjectList> held;
    // Plain alias of held, valid only while held keeps the list; a test that resets held early
    // must not use it afterwards.
    COruObjectList* list = nullptr;
};

TEST_F(ListTest, AddNullIsIgnored) {
    list->add(nullptr);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(list->getHeadPosition(), nullptr);
}

TEST_F(ListTest, AnObjectAddedTwiceIsHeldTwice) {
    list->add(a);
    list->add(b);
    list->add(a);
    EXPECT_EQ(list->getCount(), 3);
    EXPECT_EQ(walk(list), (std::vector<IOruObject*>{a, b, a}));
    // One reference of the fixture and one for each of the two places in the list.
    EXPECT_EQ(a->getRefCount(), 3);
    held.reset(); // releases each element once per occurrence
    list = nullptr;
}

TEST_F(ListTest, GetNextOnTheLastPositionEndsTheWalk) {
    list->add(a);
    COruPosition* pos = list->getHeadPosition();
    TOruRef<IOruObject> o(list->getNext(pos));
    EXPECT_EQ(o.get(), a);
    EXPECT_EQ(pos, nullptr);
    // The fixture, the list and o hold one each: moving past the element does not take it out.
    EXPECT_EQ(a->getRefCount(), 3);
    o.reset();
    // A null position answers null, so stepping on after the end does no more than that.
    EXPECT_EQ(list->getNext(pos), nullptr);
}

TEST_F(ListTest, RemovingTheOnlyElement) {
    list->add(a);
    EXPECT_TRUE(list->removeAt(list->getHeadPosition()));
    EXPECT_EQ(list->getHeadPosition(), nullptr);
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_FALSE(list->removeAt(static_cast<COruPosition*>(nullptr)));
    list->add(b); // the tail was reset too
    EXPECT_EQ(walk(list), (std::vector<IOruObject*>{b}));
}

TEST_F(ListTest, RemoveObjTakesOnlyThatElement) {
    list->add(a);
    list->add(b);
    list->add(c);
    EXPECT_TRUE(list->removeObj(b));
    EXPECT_EQ(walk(list), (std::vector<IOruObject*>{a, c}));
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(c->getRefCount(), 2);
    EXPECT_FALSE(list->removeObj(d));
    EXPECT_TRUE(list->removeObj(c)); // the tail
    // With c gone the tail must be b's old neighbour a; a stale tail would lose d or link it to a
    // removed element.
    list->add(d);
    EXPECT_EQ(walk(list), (std::vector<IOruObject*>{a, d}));
}

TEST_F(ListTest, IndexAccess) {
    list->add(a);
    list->add(b);
    list->add(c);
    // Valid indexes run from 0 to 2 here; the count itself is already outside.
    EXPECT_EQ(list->getAt(-1), nullptr);
    EXPECT_EQ(list->getAt(3), nullptr);
    EXPECT_FALSE(list->removeAt(3));
    EXPECT_FALSE(list->removeAt(-1));
    EXPECT_EQ(TOruRef<IOruObject>(list->getAt(2)).get(), c);
    EXPECT_TRUE(list->removeAt(0));
    EXPECT_EQ(walk(list), (std::vector<IOruObject*>{b, c}));
    list->removeAll();
    EXPECT_EQ(list->getCount(), 0);
    EXPECT_TRUE(list->isEmpty());
}

} // namespace
