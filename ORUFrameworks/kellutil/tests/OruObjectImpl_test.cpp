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

int g_destroyed = 0;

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
    a.addRef();
    Probe b(a);
    EXPECT_EQ(b.getRefCount(), 1);
    b = a;
    EXPECT_EQ(b.getRefCount(), 1);
}

// Every class answers 24 and its own id, adds a reference for a hit, leaves
// the count alone for a miss and cannot clone.
template <class T> void checkIds(T* object, long ownId) {
    const int before = object->getRefCount();
    for (long id : {24L, ownId}) {
        IOruObject* q = object->queryInterface(id);
        EXPECT_EQ(q, static_cast<IOruObject*>(object)) << "id " << id;
        EXPECT_EQ(object->getRefCount(), before + 1) << "id " << id;
        q->release();
    }
    for (long id : {0L, 6L, 9000L, ownId == 18 ? 19L : 18L}) {
        EXPECT_EQ(object->queryInterface(id), nullptr) << "id " << id;
        EXPECT_EQ(object->getRefCount(), before) << "id " << id;
    }
    EXPECT_EQ(object->clone(), nullptr);
}

TEST(OruObject, LibraryClassesAnswerTheirIdsAndDoNotClone) {
    Probe* target = new Probe;

    auto* table = new COruChainedHashTableImpl(4);
    checkIds(table, ORU_IID_HASHTABLE);
    auto* key = new COruKey(5L);
    checkIds(key, ORU_IID_KEY);
    auto* entry = new COruObjectDictionaryEntry(5L, target);
    checkIds(entry, ORU_IID_HASHEDOBJECT);
    auto* dict = new COruObjectDictionary(8);
    checkIds(dict, ORU_IID_OBJECTDICTIONARY);
    auto* dictMT = new COruObjectDictionaryMT(8);
    checkIds(dictMT, ORU_IID_OBJECTDICTIONARY);
    auto* list = new COruObjectList;
    checkIds(list, ORU_IID_OBJECT);
    auto* formatter = new CFormatter;
    checkIds(formatter, ORU_IID_OBJECT);

    for (IOruObject* o :
         std::initializer_list<IOruObject*>{table, key, entry, dict, dictMT, list, formatter})
        o->release();
    target->release();
}

TEST(OruObject, QueryHoldsTheAnsweredInterfaceByScope) {
    Probe* p = new Probe;
    {
        TOruRef<IOruObject> held = oruQuery<IOruObject>(p, ORU_IID_OBJECT);
        ASSERT_TRUE(held);
        EXPECT_EQ(p->getRefCount(), 2);
        TOruRef<IOruObject> moved(std::move(held));
        EXPECT_FALSE(held);
        EXPECT_EQ(moved.get(), static_cast<IOruObject*>(p));
        EXPECT_EQ(p->getRefCount(), 2);
        EXPECT_FALSE(oruQuery<IOruObject>(p, ORU_IID_KEY)) << "an id it does not answer";
        EXPECT_FALSE(oruQuery<IOruObject>(nullptr, ORU_IID_OBJECT));
        EXPECT_TRUE(oruAnswers(p, ORU_IID_OBJECT));
        EXPECT_FALSE(oruAnswers(p, ORU_IID_KEY));
    }
    EXPECT_EQ(p->getRefCount(), 1) << "every reference released on leaving the scope";
    p->release();
}

} // namespace
