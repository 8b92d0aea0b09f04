// The reference-counting contract shared by every class of the library.

#include <gtest/gtest.h>

#include "CFormatter.h"
#include "COruChainedHashTableImpl.h"
#include "COruKey.h"
#include "COruObjectDictionary.h"
#include "COruObjectDictionaryEntry.h"
#include "COruObjectDictionaryMT.h"
#include "COruObjectList.h"
#include "OruObjectImpl.h"

namespace {

// Shared by the tests of this namespace, so a test that reads it sets it to zero first.
int g_destroyed = 0;

// The smallest object on the shared base: its destructor leaves a trace in g_destroyed, which
// shows when release really deletes.
class Probe : public TOruObject<IOruObject> {
  public:
    ~Probe() override { ++g_destroyed; }
};

TEST(OruObject, CountStartsAtOneAndLastReleaseDestroys) {
    g_destroyed = 0;
    Probe* p = new Probe;
    EXPECT_EQ(p->getRefCount(), 1);
    p->addRef();
    p->release();
    EXPECT_EQ(g_destroyed, 0);
    EXPECT_EQ(p->getRefCount(), 1);
    p->release();
    EXPECT_EQ(g_destroyed, 1);
}

TEST(OruObject, CopyStartsItsOwnCount) {
    Probe a;
    // Raises the source to 2, so that a count carried over by the copy or the assignment would
    // show up as 2 instead of 1.
    a.addRef();
    Probe b(a);
    EXPECT_EQ(b.getRefCount(), 1);
    b = a;
    EXPECT_EQ(b.getRefCount(), 1);
}

// Every class answers 24 and its own id, adds a reference for a hit, leaves
// the count alone for a miss and cannot clone.
template <class T> void checkIds(T* object, long ownId) {
    // Counts are compared with this starting value, so the check works however many references the
    // caller holds.
    const int before = object->getRefCount();
    for (long id : {24L, ownId}) {
        // q takes over the reference that queryInterface added and gives it back at the end of the
        // pass. With a start of 1, both passes therefore see 2.
        TOruRef<IOruObject> q(object->queryInterface(id));
        EXPECT_EQ(q.get(), static_cast<IOruObject*>(object)) << "id " << id;
        EXPECT_EQ(object->getRefCount(), before + 1) << "id " << id;
    }
    // The last id must be a miss for every class, so an object whose own id is 18 is asked for 19
    // instead.
    for (long id : {0L, 6L, 9000L, ownId == 18 ? 19L : 18L}) {
        EXPECT_EQ(object->queryInterface(id), nullptr) << "id " << id;
        EXPECT_EQ(object->getRefCount(), before) << "id " << id;
    }
    EXPECT_EQ(object->clone(), nullptr);
}

TEST(OruObject, LibraryClassesAnswerTheirIdsAndDoNotClone) {
    // Declared before the entry that refers to it, so it is released last.
    TOruRef<Probe> target(new Probe);

    TOruRef<COruChainedHashTableImpl> table(new COruChainedHashTableImpl(4));
    checkIds(table.get(), ORU_IID_HASHTABLE);
    TOruRef<COruKey> key(new COruKey(5L));
    checkIds(key.get(), ORU_IID_KEY);
    TOruRef<COruObjectDictionaryEntry> entry(new COruObjectDictionaryEntry(5L, target.get()));
    checkIds(entry.get(), ORU_IID_HASHEDOBJECT);
    TOruRef<COruObjectDictionary> dict(new COruObjectDictionary(8));
    checkIds(dict.get(), ORU_IID_OBJECTDICTIONARY);
    TOruRef<COruObjectDictionaryMT> dictMT(new COruObjectDictionaryMT(8));
    checkIds(dictMT.get(), ORU_IID_OBJECTDICTIONARY);
    TOruRef<COruObjectList> list(new COruObjectList);
    checkIds(list.get(), ORU_IID_OBJECT);
    TOruRef<CFormatter> formatter(new CFormatter);
    checkIds(formatter.get(), ORU_IID_OBJECT);
}

TEST(OruObject, QueryHoldsTheAnsweredInterfaceByScope) {
    TOruRef<Probe> p(new Probe);
    {
        TOruRef<IOruObject> held = oruQuery<IOruObject>(p.get(), ORU_IID_OBJECT);
        ASSERT_TRUE(held);
        EXPECT_EQ(p->getRefCount(), 2);
        // Moving hands the reference over: held becomes empty and the count stays at 2.
        TOruRef<IOruObject> moved(std::move(held));
        EXPECT_FALSE(held);
        EXPECT_EQ(moved.get(), static_cast<IOruObject*>(p.get()));
        EXPECT_EQ(p->getRefCount(), 2);
        EXPECT_FALSE(oruQuery<IOruObject>(p.get(), ORU_IID_KEY)) << "an id it does not answer";
        EXPECT_FALSE(oruQuery<IOruObject>(nullptr, ORU_IID_OBJECT));
        // Asking must not leave a reference behind; the count of 1 after the scope would be higher
        // if it did.
        EXPECT_TRUE(oruAnswers(p.get(), ORU_IID_OBJECT));
        EXPECT_FALSE(oruAnswers(p.get(), ORU_IID_KEY));
    }
    EXPECT_EQ(p->getRefCount(), 1) << "every reference released on leaving the scope";
}

} // namespace
