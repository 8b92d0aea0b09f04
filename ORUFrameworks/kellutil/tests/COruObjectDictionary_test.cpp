/*
 * Checks the reference-counted dictionary from the bottom up: key comparison and hashing, then the
 * sizing and ownership of the chained table, then the dictionary's insert, replace, search, remove
 * and resize. Reference counts are the main evidence: a test holds its own reference in a TOruRef,
 * so a count of 1 once the dictionary is gone shows that nothing was lost or leaked. What search
 * returns carries a reference of its own, which the tests hand to a TOruRef. Two tests make
 * allocations fail through COruAllocFailure, and the last one runs several threads on one
 * COruObjectDictionaryMT.
 */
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

// Shared by the whole test program: other tests destroy Items too, so a test that reads it must
// set it to 0 first.
int g_destroyedObjectDictionary = 0;

class Item : public TOruObject<IOruObject> {
  public:
    explicit Item(int id = 0) : m_id(id) {}
    ~Item() override { ++g_destroyedObjectDictionary; }
    int m_id;
};

TEST(COruKey, CompareAndHash) {
    TOruRef<COruKey> s5(new COruKey(COruUString("5")));
    TOruRef<COruKey> l5(new COruKey(5L));
    TOruRef<COruKey> l5b(new COruKey(5L));
    TOruRef<COruKey> upper(new COruKey(COruUString("A")));
    TOruRef<COruKey> lower(new COruKey(COruUString("a")));
    TOruRef<COruKey> empty(new COruKey);
    // The kind of the key counts before its value: the text 5 and the number 5 differ, whichever
    // side asks.
    EXPECT_NE(s5->compare(l5.get()), 0);
    EXPECT_NE(l5->compare(s5.get()), 0);
    EXPECT_EQ(l5->compare(l5b.get()), 0);
    EXPECT_NE(upper->compare(lower.get()), 0);
    EXPECT_NE(l5->compare(nullptr), 0);
    EXPECT_EQ(l5->hash(), 5u);
    // ICU's hashCode is a signed 32-bit value. Going through uint32_t first keeps a negative hash
    // from being sign-extended where unsigned long has 64 bits.
    EXPECT_EQ(s5->hash(), static_cast<unsigned long>(
                              static_cast<uint32_t>(icu::UnicodeString(u"5").hashCode())));
    EXPECT_EQ(empty->hash(),
              static_cast<unsigned long>(static_cast<uint32_t>(icu::UnicodeString().hashCode())));
    // A key made without arguments is a string key with empty text, which is why it hashes like an
    // empty UnicodeString.
    EXPECT_EQ(empty->getKind(), COruKey::STRING_KEY);
}

TEST(COruChainedHashTableImpl, SizingRule) {
    // The bucket count is the request rounded up to a power of two, and at least 2: 0 and 1 give
    // 2, 5 gives 8, 1025 gives 2048.
    struct Case {
        unsigned long requested, buckets;
    } cases[] = {{0, 2}, {1, 2},   {2, 2},       {3, 4},       {4, 4},      {5, 8},
                 {8, 8}, {12, 16}, {1024, 1024}, {1025, 2048}, {2048, 2048}};
    for (const Case& c : cases) {
        TOruRef<COruChainedHashTableImpl> t(new COruChainedHashTableImpl(c.requested));
        EXPECT_EQ(t->tableSize(), c.buckets) << c.requested;
        EXPECT_EQ(t->count(), 0u);
    }
}

TEST(COruChainedHashTableImpl, InsertRemoveSearchAndNulls) {
    TOruRef<Item> a(new Item);
    TOruRef<Item> b(new Item);
    TOruRef<COruObjectDictionaryEntry> ea(new COruObjectDictionaryEntry(1L, a.get()));
    // Same key as ea but another object, so it can stand for a duplicate on insert and for an
    // equal key on remove.
    TOruRef<COruObjectDictionaryEntry> ea2(new COruObjectDictionaryEntry(1L, b.get()));
    TOruRef<COruObjectDictionaryEntry> eb(
        new COruObjectDictionaryEntry(3L, b.get())); // same bucket as 1
    TOruRef<COruChainedHashTableImpl> t(new COruChainedHashTableImpl(2));
    EXPECT_EQ(t->insert(ea.get()), 1);
    EXPECT_EQ(t->insert(ea2.get()), 0);
    EXPECT_EQ(t->insert(eb.get()), 1);
    EXPECT_EQ(t->insert(nullptr), 0);
    EXPECT_EQ(t->count(), 2u);
    // One reference is the test's, the other the table's.
    EXPECT_EQ(ea->getRefCount(), 2);
    EXPECT_EQ(t->search(nullptr), nullptr);
    COruKey k3(3L);
    {
        // The inner scope gives back the reference that search handed out; otherwise the last
        // count of eb would be 2.
        TOruRef<IOruHashedObject> found(t->search(&k3));
        EXPECT_EQ(found.get(), eb.get());
    }
    // Removing by an equal key removes the stored entry, not the argument.
    EXPECT_EQ(t->remove(ea2.get()), 1);
    EXPECT_EQ(ea->getRefCount(), 1);
    EXPECT_EQ(t->remove(ea2.get()), 0);
    EXPECT_EQ(t->remove(nullptr), 0);
    EXPECT_EQ(t->count(), 1u);
    // eb is still stored here, so dropping the table has to release it.
    t.reset();
    EXPECT_EQ(eb->getRefCount(), 1);
}

// A dictionary whose allocations fail keeps what it held: an insert that
// cannot make its entry answers 0, a resize that cannot make its table keeps
// the old one, and no reference is lost or leaked.
TEST(COruObjectDictionary, FailingAllocationsKeepTheDictionary) {
    TOruRef<Item> a(new Item(1));
    TOruRef<Item> b(new Item(2));
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(8));
    ASSERT_EQ(d->insert(COruUString("a"), a.get()), 1);
    {
        // The failure outlasts the first allocation it hits: both the insert and the resize below
        // have to run into it.
        COruAllocFailure fail(1, true);
        EXPECT_EQ(d->insert(COruUString("b"), b.get()), 0);
        d->resize(64);
        EXPECT_TRUE(fail.fired());
    }
    EXPECT_EQ(d->count(), 1u);
    // A successful resize would show 64 here, as 64 is already a power of two.
    EXPECT_EQ(d->tableSize(), 8u);
    // The refused insert has given back whatever reference it took on b.
    EXPECT_EQ(b->getRefCount(), 1);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(d->doesExist(COruUString("a")), 1);
    d.reset();
    EXPECT_EQ(a->getRefCount(), 1);
}

// replace puts an object in place of the one of its key or adds it; when its
// entry cannot be made the dictionary keeps the old object, and no
// reference is lost or leaked.
TEST(COruObjectDictionary, ReplaceTakesTheKeyOrLeavesTheOldObject) {
    TOruRef<Item> a(new Item(1));
    TOruRef<Item> b(new Item(2));
    TOruRef<COruObjectDictionary> d(new COruObjectDictionaryMT(8));
    EXPECT_EQ(d->replace(COruUString("k"), a.get()), 1); // a new key
    // A null object is refused and does not clear the key: a is still found under k when the first
    // failing pass looks.
    EXPECT_EQ(d->replace(COruUString("k"), nullptr), 0);
    bool failed = false;
    // Each pass moves the failing allocation one further on, so replace is interrupted at one
    // allocation after another. The first pass in which nothing fires has run to its end and must
    // have stored b.
    for (long n = 1;; ++n) {
        COruAllocFailure fail(n, true);
        const int stored = d->replace(COruUString("k"), b.get());
        const bool fired = fail.fired();
        // Switched off before the search, so that the look-up and its key cannot be hit by the
        // failure meant for replace.
        oruSetAllocFailure(0);
        TOruRef<IOruObject> now(d->search(COruUString("k")));
        EXPECT_EQ(now.get(), stored ? static_cast<IOruObject*>(b.get()) : a.get()) << n;
        if (!fired) {
            EXPECT_EQ(stored, 1);
            break;
        }
        failed = failed || !stored;
    }
    // At least one pass must have been refused, or the loop would have proved nothing about the
    // old object staying.
    EXPECT_TRUE(failed);
    EXPECT_EQ(d->count(), 1u);
    // The replaced object has lost the dictionary's reference, while b has gained exactly one,
    // however many passes failed before.
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(b->getRefCount(), 2);
    d.reset();
    EXPECT_EQ(b->getRefCount(), 1);
}

TEST(COruChainedHashTableImpl, ResizeKeepsEveryEntry) {
    std::vector<TOruRef<Item>> items;
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(2048));
    for (int i = 0; i < 10; ++i) {
        items.emplace_back(new Item(i));
        d->insert(COruUString(std::to_string(i).c_str()), items.back().get());
    }
    // Shrinks from 2048 buckets to 4, since 3 is rounded up. Ten entries in four buckets put at
    // least three into one of them, so resizing must build chains and not just move single
    // entries.
    d->resize(3);
    EXPECT_EQ(d->tableSize(), 4u);
    EXPECT_EQ(d->count(), 10u);
    for (int i = 0; i < 10; ++i) {
        {
            // Scoped so that the reference from search is gone before the count is read; the 2
            // left are those of items and of the dictionary.
            TOruRef<IOruObject> o(d->search(COruUString(std::to_string(i).c_str())));
            EXPECT_EQ(o.get(), items[i].get()) << i;
        }
        EXPECT_EQ(items[i]->getRefCount(), 2);
    }
    d.reset();
    for (const TOruRef<Item>& it : items)
        EXPECT_EQ(it->getRefCount(), 1);
}

TEST(COruObjectDictionary, TableSizes) {
    for (auto [requested, buckets] :
         {std::pair<int, unsigned long>{12, 16}, {1, 2}, {2048, 2048}}) {
        TOruRef<COruObjectDictionary> d(new COruObjectDictionary(requested));
        EXPECT_EQ(d->tableSize(), buckets);
    }
}

TEST(COruObjectDictionary, DuplicateKeysKeepTheFirstObject) {
    g_destroyedObjectDictionary = 0;
    {
        TOruRef<Item> first(new Item(1));
        TOruRef<Item> second(new Item(2));
        TOruRef<COruObjectDictionary> d(new COruObjectDictionary(16));
        EXPECT_EQ(d->insert(COruUString("A"), first.get()), 1);
        EXPECT_EQ(d->insert(COruUString("A"), second.get()), 0);
        EXPECT_EQ(second->getRefCount(), 1);                     // the refused entry let go of it
        EXPECT_EQ(d->insert(COruUString("a"), second.get()), 1); // case matters
        {
            TOruRef<IOruObject> o(d->search(COruUString("A")));
            EXPECT_EQ(o.get(), first.get());
        }
        EXPECT_EQ(d->insert(COruUString("null"), nullptr), 0);
        d.reset();
        // The dictionary is gone, but first and second still hold their objects, so no destructor
        // may have run yet.
        EXPECT_EQ(g_destroyedObjectDictionary, 0);
    }
    // Both objects die with their last reference, once each; a higher number would mean that one
    // was released too often.
    EXPECT_EQ(g_destroyedObjectDictionary, 2);
}

TEST(COruObjectDictionary, StringAndLongKeysAreDistinct) {
    TOruRef<Item> byString(new Item(1));
    TOruRef<Item> byLong(new Item(2));
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(8));
    EXPECT_EQ(d->insert(COruUString("5"), byString.get()), 1);
    EXPECT_EQ(d->insert(5L, byLong.get()), 1);
    TOruRef<IOruObject> l(d->search(5L));
    TOruRef<IOruObject> s(d->search(COruUString("5")));
    EXPECT_EQ(l.get(), byLong.get());
    EXPECT_EQ(s.get(), byString.get());
    // An absent key answers null. The TOruRef would still give the reference back if something
    // were found by mistake.
    EXPECT_EQ(TOruRef<IOruObject>(d->search(6L)).get(), nullptr);
}

// A long key is 32 bits: a wider value names the key of its low 32 bits, so
// the dictionary holds one entry for 5 and 5 + 2^32, and -1 hashes as
// 0xFFFFFFFF.
TEST(COruObjectDictionary, LongKeysAre32Bits) {
    // The value is 4294967301 where long has 64 bits. Where it has 32, the cast already leaves 5,
    // so the checks hold on both.
    TOruRef<COruKey> wide(new COruKey(static_cast<long>(5 + (int64_t(1) << 32))));
    TOruRef<COruKey> five(new COruKey(5L));
    TOruRef<COruKey> minus(new COruKey(-1L));
    EXPECT_EQ(wide->compare(five.get()), 0);
    EXPECT_EQ(wide->getValue(), 5);
    EXPECT_EQ(wide->hash(), 5u);
    // Sign extension into a 64-bit unsigned long would give a value with all 64 bits set instead.
    EXPECT_EQ(minus->hash(), 0xFFFFFFFFu);
    EXPECT_EQ(minus->getValue(), -1);

    TOruRef<Item> first(new Item(1));
    TOruRef<Item> second(new Item(2));
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(8));
    EXPECT_EQ(d->insert(5L, first.get()), 1);
    EXPECT_EQ(d->insert(static_cast<long>(5 + (int64_t(1) << 32)), second.get()),
              0); // the same key
    // 5 - 2^32 is negative, yet its low 32 bits are 5 as well, so it finds the first object.
    TOruRef<IOruObject> found(d->search(static_cast<long>(5 - (int64_t(1) << 32))));
    EXPECT_EQ(found.get(), first.get());
}

TEST(COruObjectDictionary, ReferenceCountsAcrossOperations) {
    TOruRef<Item> a(new Item);
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(8));
    d->insert(COruUString("a"), a.get());
    d->insert(7L, a.get());
    // One reference of the test and one for each of the two entries, though both hold the same
    // object.
    EXPECT_EQ(a->getRefCount(), 3);
    TOruRef<IOruObject> o(d->search(COruUString("a")));
    EXPECT_EQ(a->getRefCount(), 4);
    o.reset();
    EXPECT_EQ(d->doesExist(COruUString("a")), 1);
    EXPECT_EQ(d->doesExist(7L), 1);
    EXPECT_EQ(d->doesExist(8L), 0);
    // doesExist leaves no reference behind, and the one from search went with o.
    EXPECT_EQ(a->getRefCount(), 3);
    EXPECT_EQ(d->remove(COruUString("absent")), 0);
    EXPECT_EQ(d->remove(9L), 0);
    EXPECT_EQ(d->remove(COruUString("a")), 1);
    EXPECT_EQ(a->getRefCount(), 2);
    EXPECT_EQ(d->remove(7L), 1);
    EXPECT_EQ(a->getRefCount(), 1);
    EXPECT_EQ(d->isEmpty(), 0);
}

TEST(COruObjectDictionary, RemoveAllKeepsTheTableSize) {
    TOruRef<Item> a(new Item);
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(100));
    EXPECT_EQ(d->isEmpty(), 0);
    d->insert(COruUString("x"), a.get());
    d->insert(COruUString("y"), a.get());
    EXPECT_EQ(d->isEmpty(), 1); // 1 means: holds something
    d->removeAll();
    EXPECT_EQ(a->getRefCount(), 1);
    // The 100 asked for became 128 buckets, and emptying the dictionary does not shrink them.
    EXPECT_EQ(d->tableSize(), 128u);
    EXPECT_EQ(d->isEmpty(), 0);
    d->insert(COruUString("z"), a.get());
    EXPECT_EQ(d->isEmpty(), 1);
}

TEST(COruObjectDictionary, LongChainsInATinyTable) {
    TOruRef<Item> a(new Item);
    // A request for 1 gives 2 buckets, so 3000 entries put at least 1500 into one chain. Search,
    // insert and the final release all have to cope with that length.
    TOruRef<COruObjectDictionary> d(new COruObjectDictionary(1));
    for (long i = 0; i < 3000; ++i)
        ASSERT_EQ(d->insert(i, a.get()), 1);
    EXPECT_EQ(d->count(), 3000u);
    EXPECT_EQ(d->doesExist(2999L), 1);
    d.reset();
    EXPECT_EQ(a->getRefCount(), 1);
}

TEST(COruObjectDictionaryMT, ThreadsShareOneDictionary) {
    TOruRef<COruObjectDictionaryMT> held(new COruObjectDictionaryMT(64));
    // The threads use the plain pointer; held keeps the dictionary alive until they are joined.
    COruObjectDictionaryMT* d = held.get();
    constexpr int kThreads = 4, kPerThread = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([d, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Each pass takes and gives back a reference, so the count itself is changed by
                // several threads at once. It must be back at 1 after the joins.
                d->addRef();
                // Each thread has its own range of keys, thread 2 for example 1000 to 1499. They
                // compete for the table but not for a key, which keeps the answers below
                // predictable.
                long key = t * kPerThread + i;
                {
                    TOruRef<Item> it(new Item(static_cast<int>(key)));
                    d->insert(key, it.get());
                }
                EXPECT_EQ(d->doesExist(key), 1);
                // Odd passes take their key out again, so 250 of 500 stay per thread and 1000 in
                // all.
                if (i % 2)
                    d->remove(key);
                // The first key of the thread was stored in pass 0, which is even, so it stays in
                // while other threads change the table around it.
                TOruRef<IOruObject> o(d->search(static_cast<long>(t * kPerThread)));
                o.reset();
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
}

} // namespace
