#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include "COruChainedHashTableImpl.h"
#include "COruKey.h"
#include "COruObjectDictionary.h"
#include "COruObjectDictionaryEntry.h"
#include "COruObjectDictionaryMT.h"
#include "OruAllocHook.h"

namespace {

int g_destroyedObjectDictionary = 0;

class Item : public TOruObject<IOruObject> {
  public:
    explicit Item(int id = 0) : m_id(id) {}
    ~Item() override { ++g_destroyedObjectDictionary; }
    int m_id;
};

TEST(COruKey, CompareAndHash) {
    COruKey* s5 = new COruKey(COruUString("5"));
    COruKey* l5 = new COruKey(5L);
    COruKey* l5b = new COruKey(5L);
    COruKey* upper = new COruKey(COruUString("A"));
    COruKey* lower = new COruKey(COruUString("a"));
    COruKey* empty = new COruKey;
    EXPECT_NE(s5->compare(l5), 0);
    EXPECT_NE(l5->compare(s5), 0);
    EXPECT_EQ(l5->compare(l5b), 0);
    EXPECT_NE(upper->compare(lower), 0);
    EXPECT_NE(l5->compare(nullptr), 0);
    EXPECT_EQ(l5->hash(), 5u);
    EXPECT_EQ(s5->hash(), static_cast<unsigned long>(
                              static_cast<uint32_t>(icu::UnicodeString(u"5").hashCode())));
    EXPECT_EQ(empty->hash(),
              static_cast<unsigned long>(static_cast<uint32_t>(icu::UnicodeString().hashCode())));
    EXPECT_EQ(empty->getKind(), COruKey::STRING_KEY);
    for (COruKey* k : {s5, l5, l5b, upper, lower, empty})
        k->release();
}

TEST(COruChainedHashTableImpl, SizingRule) {
    struct Case {
        unsigned long requested, buckets;
    } cases[] = {{0, 2}, {1, 2},   {2, 2},       {3, 4},       {4, 4},      {5, 8},
                 {8, 8}, {12, 16}, {1024, 1024}, {1025, 2048}, {2048, 2048}};
    for (const Case& c : cases) {
        COruChainedHashTableImpl* t = new COruChainedHashTableImpl(c.requested);
        EXPECT_EQ(t->tableSize(), c.buckets) << c.requested;
        EXPECT_EQ(t->count(), 0u);
        t->release();
    }
}

TEST(COruChainedHashTableImpl, InsertRemoveSearchAndNulls) {
    Item* a = new Item;
    Item* b = new Item;
    COruChainedHashTableImpl* t = new COruChainedHashTableImpl(2);
    auto* ea = new COruObjectDictionaryEntry(1L, a);
    auto* ea2 = new COruObjectDictionaryEntry(1L, b);
    auto* eb = new COruObjectDictionaryEntry(3L, b); // same bucket as 1
    EXPECT_EQ(t->insert(ea), 1);
    EXPECT_EQ(t->insert(ea2), 0);
    EXPECT_EQ(t->insert(eb), 1);
    EXPECT_EQ(t->insert(nullptr), 0);
    EXPECT_EQ(t->count(), 2u);
    EXPECT_EQ(ea->getRefCount(), 2);
    EXPECT_EQ(t->search(nullptr), nullptr);
    COruKey k3(3L);
    IOruHashedObject* found = t->search(&k3);
    EXPECT_EQ(found, eb);
    found->release();
    // Removing by an equal key removes the stored entry, not the argument.
    EXPECT_EQ(t->remove(ea2), 1);
    EXPECT_EQ(ea->getRefCount(), 1);
    EXPECT_EQ(t->remove(ea2), 0);
    EXPECT_EQ(t->remove(nullptr), 0);
    EXPECT_EQ(t->count(), 1u);
    t->release();
    EXPECT_EQ(eb->getRefCount(), 1);
    for (IOruObject* o : std::initializer_list<IOruObject*>{ea, ea2, eb, a, b})
        o->release();
}

// A dictionary whose allocations fail keeps what it held: an insert that
// cannot make its entry answers 0, a resize that cannot make its table keeps
// the old one, and no reference is lost or leaked.
TEST(COruObjectDictionary, FailingAllocationsKeepTheDictionary) {
    COruObjectDictionary* d = new COruObjectDictionary(8);
    Item* a = new Item(1);
    Item* b = new Item(2);
    ASSERT_EQ(d->insert(COruUString("a"), a), 1);
    {
        COruAllocFailure fail(1, true);
        EXPECT_EQ(d->insert(COruUString("b"), b), 0);
        d->resize(64);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(d->count(), 1u);
    EXPECT_EQ(d->tableSize(), 8u);
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(d->doesExist(COruUString("a")), 1);
    d->release();
    EXPECT_EQ(a->getRefCount(), 1);
    a->release();
    b->release();
}

TEST(COruChainedHashTableImpl, ResizeKeepsEveryEntry) {
    COruObjectDictionary* d = new COruObjectDictionary(2048);
    std::vector<Item*> items;
    for (int i = 0; i < 10; ++i) {
        items.push_back(new Item(i));
        d->insert(COruUString(std::to_string(i).c_str()), items.back());
    }
    d->resize(3);
    EXPECT_EQ(d->tableSize(), 4u);
    EXPECT_EQ(d->count(), 10u);
    for (int i = 0; i < 10; ++i) {
        IOruObject* o = d->search(COruUString(std::to_string(i).c_str()));
        EXPECT_EQ(o, items[i]) << i;
        if (o)
            o->release();
        EXPECT_EQ(items[i]->getRefCount(), 2);
    }
    d->release();
    for (Item* it : items) {
        EXPECT_EQ(it->getRefCount(), 1);
        it->release();
    }
}

TEST(COruObjectDictionary, TableSizes) {
    for (auto [requested, buckets] :
         {std::pair<int, unsigned long>{12, 16}, {1, 2}, {2048, 2048}}) {
        COruObjectDictionary* d = new COruObjectDictionary(requested);
        EXPECT_EQ(d->tableSize(), buckets);
        d->release();
    }
}

TEST(COruObjectDictionary, DuplicateKeysKeepTheFirstObject) {
    g_destroyedObjectDictionary = 0;
    Item* first = new Item(1);
    Item* second = new Item(2);
    COruObjectDictionary* d = new COruObjectDictionary(16);
    EXPECT_EQ(d->insert(COruUString("A"), first), 1);
    EXPECT_EQ(d->insert(COruUString("A"), second), 0);
    EXPECT_EQ(second->getRefCount(), 1);               // the refused entry let go of it
    EXPECT_EQ(d->insert(COruUString("a"), second), 1); // case matters
    IOruObject* o = d->search(COruUString("A"));
    EXPECT_EQ(o, first);
    o->release();
    EXPECT_EQ(d->insert(COruUString("null"), nullptr), 0);
    d->release();
    EXPECT_EQ(g_destroyedObjectDictionary, 0);
    first->release();
    second->release();
    EXPECT_EQ(g_destroyedObjectDictionary, 2);
}

TEST(COruObjectDictionary, StringAndLongKeysAreDistinct) {
    Item* byString = new Item(1);
    Item* byLong = new Item(2);
    COruObjectDictionary* d = new COruObjectDictionary(8);
    EXPECT_EQ(d->insert(COruUString("5"), byString), 1);
    EXPECT_EQ(d->insert(5L, byLong), 1);
    IOruObject* l = d->search(5L);
    IOruObject* s = d->search(COruUString("5"));
    EXPECT_EQ(l, byLong);
    EXPECT_EQ(s, byString);
    l->release();
    s->release();
    EXPECT_EQ(d->search(6L), nullptr);
    d->release();
    byString->release();
    byLong->release();
}

// A long key is 32 bits: a wider value names the key of its low 32 bits, so
// the dictionary holds one entry for 5 and 5 + 2^32, and -1 hashes as
// 0xFFFFFFFF.
TEST(COruObjectDictionary, LongKeysAre32Bits) {
    COruKey* wide = new COruKey(static_cast<long>(5 + (int64_t(1) << 32)));
    COruKey* five = new COruKey(5L);
    COruKey* minus = new COruKey(-1L);
    EXPECT_EQ(wide->compare(five), 0);
    EXPECT_EQ(wide->getValue(), 5);
    EXPECT_EQ(wide->hash(), 5u);
    EXPECT_EQ(minus->hash(), 0xFFFFFFFFu);
    EXPECT_EQ(minus->getValue(), -1);
    for (COruKey* k : {wide, five, minus})
        k->release();

    Item* first = new Item(1);
    Item* second = new Item(2);
    COruObjectDictionary* d = new COruObjectDictionary(8);
    EXPECT_EQ(d->insert(5L, first), 1);
    EXPECT_EQ(d->insert(static_cast<long>(5 + (int64_t(1) << 32)), second), 0); // the same key
    IOruObject* found = d->search(static_cast<long>(5 - (int64_t(1) << 32)));
    EXPECT_EQ(found, first);
    if (found)
        found->release();
    d->release();
    first->release();
    second->release();
}

TEST(COruObjectDictionary, ReferenceCountsAcrossOperations) {
    Item* a = new Item;
    COruObjectDictionary* d = new COruObjectDictionary(8);
    d->insert(COruUString("a"), a);
    d->insert(7L, a);
    EXPECT_EQ(a->getRefCount(), 3);
    IOruObject* o = d->search(COruUString("a"));
    EXPECT_EQ(a->getRefCount(), 4);
    o->release();
    EXPECT_EQ(d->doesExist(COruUString("a")), 1);
    EXPECT_EQ(d->doesExist(7L), 1);
    EXPECT_EQ(d->doesExist(8L), 0);
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(d->remove(COruUString("absent")), 0);
    EXPECT_EQ(d->remove(9L), 0);
    EXPECT_EQ(d->remove(COruUString("a")), 1);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(d->remove(7L), 1);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(d->isEmpty(), 0);
    d->release();
    a->release();
}

TEST(COruObjectDictionary, RemoveAllKeepsTheTableSize) {
    Item* a = new Item;
    COruObjectDictionary* d = new COruObjectDictionary(100);
    EXPECT_EQ(d->isEmpty(), 0);
    d->insert(COruUString("x"), a);
    d->insert(COruUString("y"), a);
    EXPECT_EQ(d->isEmpty(), 1); // 1 means: holds something
    d->removeAll();
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(d->tableSize(), 128u);
    EXPECT_EQ(d->isEmpty(), 0);
    d->insert(COruUString("z"), a);
    EXPECT_EQ(d->isEmpty(), 1);
    d->release();
    a->release();
}

TEST(COruObjectDictionary, LongChainsInATinyTable) {
    Item* a = new Item;
    COruObjectDictionary* d = new COruObjectDictionary(1);
    for (long i = 0; i < 3000; ++i)
        ASSERT_EQ(d->insert(i, a), 1);
    EXPECT_EQ(d->count(), 3000u);
    EXPECT_EQ(d->doesExist(2999L), 1);
    d->release();
    EXPECT_EQ(a->getRefCount(), 1);
    a->release();
}

TEST(COruObjectDictionaryMT, ThreadsShareOneDictionary) {
    COruObjectDictionaryMT* d = new COruObjectDictionaryMT(64);
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([d, t] {
            for (int i = 0; i < kPerThread; ++i) {
                d->addRef();
                long key = t * kPerThread + i;
                Item* it = new Item(static_cast<int>(key));
                d->insert(key, it);
                it->release();
                EXPECT_EQ(d->doesExist(key), 1);
                if (i % 2)
                    d->remove(key);
                IOruObject* o = d->search(static_cast<long>(t * kPerThread));
                if (o)
                    o->release();
                d->release();
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(d->getRefCount(), 1);
    EXPECT_EQ(d->lockedCount(), static_cast<unsigned long>(kThreads * kPerThread / 2));
    EXPECT_EQ(d->isEmpty(), 1);
    d->removeAll();
    EXPECT_EQ(d->isEmpty(), 0);
    d->release();
}

} // namespace
