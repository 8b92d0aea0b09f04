/*
 * Drives COruBitSet beside a plain vector<bool> and fails as soon as the two disagree. A test
 * applies the same operation to the set and to its model, then expectMatches compares size,
 * counts, single bits and both directions of iteration, and reads the raw words through fieldsOf.
 * Storage is part of what is tested: a set that is all clear or all set may hold no words, while a
 * mixed one must. The boundary tests use sizes and ranges next to multiples of 32, the middle
 * tests fix single behaviours with literal numbers, and the last test mixes operations at random
 * from a fixed seed.
 */
#include "COruBitSet.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Model = std::vector<bool>;

// The values Export hands out, in the order in which Import and the matching constructor take them
// back. A null words pointer is a valid state, and the tests do not free the pointer.
struct Fields {
    uint32_t* words;
    int allocated, size, setCount, wordsInUse;
};

Fields fieldsOf(COruBitSet& b) {
    // The members start uninitialised, so Export has to write all five of them, also for a set
    // without storage.
    Fields f;
    b.Export(f.words, f.allocated, f.size, f.setCount, f.wordsInUse);
    return f;
}

// Compares every query of the set with a plain model and checks the
// storage invariants.
void expectMatches(COruBitSet& b, const Model& m, const std::string& where) {
    // The trace adds the caller's description to each failure below. The ASSERT macros return only
    // from this helper, so the calling test goes on unless it checks for a fatal failure itself.
    SCOPED_TRACE(where);
    const int n = static_cast<int>(m.size());
    ASSERT_EQ(b.GetSize(), n);
    int ones = 0;
    for (bool bit : m)
        ones += bit;
    ASSERT_EQ(b.Count(), ones);
    int running = 0, lowest = -1, highest = -1;
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(b.IsSet(i), m[i] ? 1 : 0) << "bit " << i;
        running += m[i];
        // Count(i) includes bit i itself, which is why running is raised before the comparison.
        ASSERT_EQ(b.Count(i), running) << "count to " << i;
        if (m[i] && lowest < 0)
            lowest = i;
        if (m[i])
            highest = i;
    }
    // Walk up and down through the set bits.
    int expectNext = lowest;
    // Starting at -1 makes bit 0 a candidate, because the search is strictly above its argument.
    // With bits 3 and 33 set in a set of 40, the loop sees 3, then 33, and expectNext ends at -1.
    // A walk that stops early leaves expectNext at the missed bit and fails the check after the
    // loop.
    for (int i = b.GetNextSet(-1); i != -1; i = b.GetNextSet(i)) {
        ASSERT_EQ(i, expectNext);
        int j = i + 1;
        while (j < n && !m[j])
            ++j;
        expectNext = j < n ? j : -1;
    }
    ASSERT_EQ(expectNext, -1);
    int expectPrev = highest;
    // Starting at n, one past the last bit, lets the strictly lower search find bit n - 1. When no
    // lower bit is left, j runs down to -1, which is already the end mark.
    for (int i = b.GetPrevSet(n); i != -1; i = b.GetPrevSet(i)) {
        ASSERT_EQ(i, expectPrev);
        int j = i - 1;
        while (j >= 0 && !m[j])
            --j;
        expectPrev = j;
    }
    ASSERT_EQ(expectPrev, -1);

    Fields f = fieldsOf(b);
    if (f.words) {
        // Rounds up to whole words: 0 bits need 0 words, 32 need 1 and 33 need 2.
        ASSERT_EQ(f.wordsInUse, (n + 31) / 32);
        ASSERT_GE(f.allocated, f.wordsInUse);
        // Goes over the whole allocation and not only the words in use, so bits beyond the size
        // must be zero as well. The test i < n comes first and keeps m[i] from being read past the
        // model's end.
        for (int i = 0; i < f.allocated * 32; ++i) {
            bool bit = (f.words[i / 32] >> (i % 32)) & 1u;
            ASSERT_EQ(bit, i < n && m[i]) << "stored bit " << i;
        }
    } else {
        // Without words the set can only be described by its size and count, which is enough when
        // no bit or every bit is set.
        ASSERT_TRUE(ones == 0 || ones == n) << "no storage but a mixed set";
    }
}

// Model counterpart of SetRange and ClearRange: both ends are inclusive and are clipped to the
// set. From -4 to 3 changes bits 0 to 3, and from 40 to 39 changes nothing.
void setRange(Model& m, int from, int to, bool value) {
    if (from < 0)
        from = 0;
    for (int i = from; i <= to && i < static_cast<int>(m.size()); ++i)
        m[i] = value;
}

// ---------------------------------------------------------------- boundaries

const int kBoundarySizes[] = {1, 31, 32, 33, 63, 64, 65, 1023, 1024, 1025, 1057};

// Sizes around 1024 matter as well as those around 32, because 1024 bits fill 32 words exactly and
// 1025 need a 33rd.
TEST(COruBitSet, SingleBitsAtWordBoundaries) {
    for (int size : kBoundarySizes) {
        for (int bit : {0, 30, 31, 32, 33, 62, 63, 64, 65, size - 1}) {
            // The bit list is shared by all sizes, so entries that do not fit are skipped. Size 1
            // keeps only bit 0, which occurs twice, the second time as size - 1.
            if (bit < 0 || bit >= size)
                continue;
            COruBitSet b(size);
            Model m(size, false);
            ASSERT_EQ(b.Set(bit), 1);
            m[bit] = true;
            expectMatches(b, m, "set " + std::to_string(bit) + " of " + std::to_string(size));
            // Both searches exclude their argument, so the only set bit is not found from itself
            // but is found from either neighbour. For bit 0 that neighbour is -1, and for the last
            // bit it is the size.
            EXPECT_EQ(b.GetNextSet(bit), -1);
            EXPECT_EQ(b.GetPrevSet(bit), -1);
            EXPECT_EQ(b.GetNextSet(bit - 1), bit);
            EXPECT_EQ(b.GetPrevSet(bit + 1), bit);

            // The mirror case begins with every bit set, so clearing one has to leave all the
            // others set, and those past the size clear.
            COruBitSet all(size);
            all.SetAll();
            Model ones(size, true);
            ASSERT_EQ(all.Clear(bit), 1);
            ones[bit] = false;
            expectMatches(all, ones,
                          "clear " + std::to_string(bit) + " of " + std::to_string(size));
        }
    }
}

struct RangeCase {
    int from, to;
};

// Both ends are inclusive. Besides ranges that touch or cross a word edge there is one starting
// below zero, one ending beyond every tested size and one that is empty because its end precedes
// its start.
const RangeCase kRanges[] = {
    {0, 0},   {0, 30},  {0, 31},   {0, 32},   {1, 31},  {31, 31}, {31, 32},
    {32, 32}, {32, 63}, {31, 64},  {33, 62},  {30, 70}, {63, 64}, {64, 64},
    {63, 65}, {65, 65}, {5, 1000}, {0, 2000}, {-4, 3},  {40, 39},
};

TEST(COruBitSet, RangesAtWordBoundaries) {
    for (int size : kBoundarySizes) {
        for (const RangeCase& r : kRanges) {
            std::string where = std::to_string(r.from) + ".." + std::to_string(r.to) + " of " +
                                std::to_string(size);
            COruBitSet b(size);
            Model m(size, false);
            // The call reports 1 even when no bit changes, as for 64..64 on a set of 32 or for the
            // empty range 40..39.
            ASSERT_EQ(b.SetRange(r.from, r.to), 1);
            setRange(m, r.from, r.to, true);
            expectMatches(b, m, "set " + where);

            COruBitSet c(size);
            c.SetAll();
            Model n(size, true);
            ASSERT_EQ(c.ClearRange(r.from, r.to), 1);
            setRange(n, r.from, r.to, false);
            expectMatches(c, n, "clear " + where);

            // The same range on a set that already has storage.
            ASSERT_EQ(c.SetRange(r.from, r.to), 1);
            // The range just cleared is filled again, so the model is back to all ones and the
            // count must equal the size.
            setRange(n, r.from, r.to, true);
            expectMatches(c, n, "refill " + where);
        }
    }
}

// Pairs with to below, equal to and above from are all run, so SetSize is also checked as a no-op
// and as a cut. Bits that are cut off must not remain in the words, which expectMatches would see.
TEST(COruBitSet, GrowingAndShrinkingAcrossWords) {
    for (int from : {31, 32, 33, 63, 64, 65}) {
        for (int to : {31, 32, 33, 63, 64, 65, 1024, 1025, 2049}) {
            std::string where = std::to_string(from) + " -> " + std::to_string(to);
            // A mixed set keeps its low bits and gains clear ones.
            COruBitSet b(from);
            Model m(from, false);
            // Every third bit gives a pattern with set and clear bits in each word that has at
            // least three bits, and bit 0 is always set.
            for (int i = 0; i < from; i += 3) {
                b.Set(i);
                m[i] = true;
            }
            ASSERT_EQ(b.SetSize(to), 1);
            m.resize(to, false);
            expectMatches(b, m, "mixed " + where);

            // An all-set set grown keeps its bits and the new ones are clear.
            COruBitSet a(from);
            a.SetAll();
            Model ones(from, true);
            ASSERT_EQ(a.SetSize(to), 1);
            ones.resize(to, false);
            expectMatches(a, ones, "all set " + where);

            // Extending with set bits.
            COruBitSet e(from);
            e.Set(0);
            Model me(from, false);
            me[0] = true;
            if (to > from) {
                // Extend takes the number of bits to add and not the new size. From 31 to 33 it
                // adds two, so bits 31 and 32 become set while bits 1 to 30 stay clear.
                ASSERT_EQ(e.Extend(to - from, 1), 1);
                me.resize(to, true);
                expectMatches(e, me, "extend " + where);
            }
        }
    }
}

// ------------------------------------------------------------ documented cases

TEST(COruBitSet, LazyStorage) {
    COruBitSet b(100);
    EXPECT_EQ(b.GetSize(), 100);
    EXPECT_EQ(b.Count(), 0);
    EXPECT_EQ(fieldsOf(b).words, nullptr);
    EXPECT_EQ(b.IsSet(5), 0);
    // The first single bit makes the set mixed, and from here on it needs words.
    b.Set(5);
    Fields f = fieldsOf(b);
    EXPECT_NE(f.words, nullptr);
    // Storage comes in a block of 32 words although 100 bits use only (100 + 31) / 32 = 4 of them.
    EXPECT_EQ(f.allocated, 32);
    EXPECT_EQ(f.wordsInUse, 4);
    EXPECT_EQ(b.Count(), 1);
    // Setting a bit that is already set must not raise the stored count.
    b.Set(5);
    EXPECT_EQ(b.Count(), 1);
}

TEST(COruBitSet, ExtendingAnEmptySetWithSetBitsNeedsNoStorage) {
    COruBitSet b;
    // All ten bits of the set are new and set, so the count equals the size and no words are
    // needed.
    ASSERT_EQ(b.Extend(10, 1), 1);
    EXPECT_EQ(b.GetSize(), 10);
    EXPECT_EQ(b.Count(), 10);
    EXPECT_EQ(fieldsOf(b).words, nullptr);
    // Clearing one bit of an all-set set without words has to create them with the other nine bits
    // set, not with zeros.
    b.Clear(3);
    EXPECT_NE(fieldsOf(b).words, nullptr);
    EXPECT_EQ(b.Count(), 9);
    EXPECT_EQ(b.IsSet(3), 0);
    EXPECT_EQ(b.IsSet(4), 1);
}

TEST(COruBitSet, RangesOnASetOf100) {
    COruBitSet b(100);
    // The end is clipped to 99, so bits 5 to 99 are set, which makes 95. The next range overlaps
    // them and may add only the five missing ones.
    b.SetRange(5, 1000);
    EXPECT_EQ(b.Count(), 95);
    b.SetRange(0, 99);
    EXPECT_EQ(b.Count(), 100);

    COruBitSet c(100);
    c.SetRange(30, 70);
    EXPECT_EQ(c.Count(), 41);
    // Bits 30 to 70 are 41 bits. Taking out the 39 from 31 to 69 leaves the two ends, which lie in
    // different words.
    c.ClearRange(31, 69);
    EXPECT_EQ(c.Count(), 2);
    EXPECT_EQ(c.GetNextSet(-1), 30);
    EXPECT_EQ(c.GetNextSet(30), 70);
    EXPECT_EQ(c.GetNextSet(70), -1);
    EXPECT_EQ(c.GetPrevSet(0), -1);
    EXPECT_EQ(c.GetPrevSet(70), 30);
}

TEST(COruBitSet, ShrinkingAnAllSetSetAndGrowingBack) {
    COruBitSet b(64);
    b.SetAll();
    // After the cut the set is still all set, now with 40 bits. Growing again must not extend that
    // state to the new bits: 40 to 63 have to read as clear.
    b.SetSize(40);
    EXPECT_EQ(b.Count(), 40);
    b.SetSize(64);
    EXPECT_EQ(b.Count(), 40);
    for (int i = 40; i < 64; ++i)
        EXPECT_EQ(b.IsSet(i), 0) << i;
    EXPECT_EQ(b.IsSet(39), 1);
}

// The first two flips start from uniform sets, the third from a mixed one, where 10 - 1 = 9 bits
// must be set afterwards.
TEST(COruBitSet, NotFlipsBetweenAllClearAndAllSet) {
    COruBitSet b(10);
    b.Not();
    EXPECT_EQ(b.Count(), 10);
    b.Not();
    EXPECT_EQ(b.Count(), 0);
    b.Set(2);
    EXPECT_EQ(b.Count(), 1);
    EXPECT_EQ(b.IsSet(2), 1);
    b.Not();
    EXPECT_EQ(b.Count(), 9);
    EXPECT_EQ(b.IsSet(2), 0);
}

TEST(COruBitSet, CountUpToAnIndex) {
    COruBitSet all(20);
    all.SetAll();
    // The index is inclusive, so bits 0 to 5 make six. In the mixed set below, only bits 0 and 3
    // fall within that span.
    EXPECT_EQ(all.Count(5), 6);
    COruBitSet none(20);
    EXPECT_EQ(none.Count(5), 0);
    COruBitSet some(20);
    some.Set(0);
    some.Set(3);
    some.Set(9);
    EXPECT_EQ(some.Count(5), 2);
    // Indexes outside the set are clamped.
    EXPECT_EQ(some.Count(-1), 0);
    EXPECT_EQ(some.Count(500), 3);
}

TEST(COruBitSet, CombiningWithAllClearAndAllSetSets) {
    COruBitSet clear(40), full(40);
    full.SetAll();
    COruBitSet b(40);
    b.SetRange(3, 35);
    b.And(clear);
    EXPECT_EQ(b.Count(), 0);

    // And with the clear set removed every bit, so the range of 33 bits is set anew before Or is
    // tried.
    b.SetRange(3, 35);
    b.Or(full);
    EXPECT_EQ(b.Count(), 40);

    COruBitSet x(40);
    x.Set(1);
    x.Set(33);
    // XOr with an all-set operand inverts: the two set bits go out and the other 40 - 2 = 38 come
    // on.
    x.XOr(full);
    EXPECT_EQ(x.Count(), 38);
    EXPECT_EQ(x.IsSet(1), 0);
    EXPECT_EQ(x.IsSet(2), 1);
}

TEST(COruBitSet, EqualsIgnoresHowASetIsHeld) {
    COruBitSet a(50), b(50);
    a.SetAll();
    // One single bit first makes b mixed and so gives it words. The range then completes it within
    // that storage, where a is all set through SetAll alone.
    b.Set(3);
    b.SetRange(0, 49); // all set, with storage
    EXPECT_NE(fieldsOf(b).words, nullptr);
    EXPECT_EQ(a.Equals(b), 1);
    EXPECT_EQ(b.Equals(a), 1);
    b.Clear(7);
    EXPECT_EQ(a.Equals(b), 0);
    // Both are all set, but sets of different sizes are never equal.
    COruBitSet c(51);
    c.SetAll();
    EXPECT_EQ(a.Equals(c), 0);
}

TEST(COruBitSet, DesiredSizeGrowsInBlocksOf32Words) {
    // The result is the next multiple of 32 strictly above the argument, so exactly 32 words
    // already ask for 64.
    EXPECT_EQ(COruBitSet::DesiredSize(0), 32);
    EXPECT_EQ(COruBitSet::DesiredSize(31), 32);
    EXPECT_EQ(COruBitSet::DesiredSize(32), 64);
    EXPECT_EQ(COruBitSet::DesiredSize(33), 64);

    COruBitSet b(32 * 31);
    b.Set(0);
    EXPECT_EQ(fieldsOf(b).allocated, 32);
    // Storage grows only when the words in use exceed it.
    b.SetSize(32 * 32);
    // 1024 bits use exactly the 32 words present, so nothing is reallocated, although
    // DesiredSize(32) would be 64. One more bit needs word 33 and moves the storage to 64 words.
    EXPECT_EQ(fieldsOf(b).allocated, 32);
    b.SetSize(32 * 32 + 1);
    EXPECT_EQ(fieldsOf(b).allocated, 64);
}

TEST(COruBitSet, ExportAndRebuild) {
    COruBitSet b(70);
    b.Set(0);
    b.Set(31);
    b.Set(32);
    b.Set(69);
    Fields f = fieldsOf(b);
    COruBitSet rebuilt(f.words, f.allocated, f.size, f.setCount, f.wordsInUse);
    EXPECT_EQ(rebuilt.Equals(b), 1);
    Fields g = fieldsOf(rebuilt);
    // The rebuilt set must own a copy of the words. If they were shared, clearing bit 0 in one
    // would clear it in the other.
    EXPECT_NE(g.words, f.words);
    rebuilt.Clear(0);
    EXPECT_EQ(b.IsSet(0), 1);

    COruBitSet full(33);
    full.SetAll();
    Fields h = fieldsOf(full);
    COruBitSet fromFull(h.words, h.allocated, h.size, h.setCount, h.wordsInUse);
    EXPECT_EQ(fromFull.Equals(full), 1);
    EXPECT_EQ(fromFull.Count(), 33);
}

TEST(COruBitSet, RebuildRefusesInconsistentValues) {
    // 0x5 has bits 0 and 2 set, so the values that fit a size of 64 are a count of 2 and 2 words
    // in use. The cases below that pass these words each break some part of that agreement.
    uint32_t words[4] = {0x5, 0, 0, 0};
    struct Bad {
        const char* why;
        const uint32_t* words;
        int allocated, size, setCount, wordsInUse;
    } cases[] = {
        {"negative size", nullptr, 0, -1, 0, 0},
        {"count above size", nullptr, 0, 10, 11, 0},
        {"mixed count without words", nullptr, 0, 10, 4, 0},
        {"count not the ones", words, 4, 64, 3, 2},
        {"words in use too few", words, 4, 64, 2, 1},
        {"words in use too many", words, 4, 64, 2, 3},
        {"allocated below in use", words, 1, 64, 2, 2},
        {"bits past the size", words, 4, 2, 2, 1},
        {"size too large", nullptr, 0, 0x7fffffff, 0, 0},
    };
    for (const Bad& c : cases) {
        COruBitSet b;
        EXPECT_EQ(b.Import(c.words, c.allocated, c.size, c.setCount, c.wordsInUse), 0) << c.why;
        EXPECT_EQ(b.GetSize(), 0) << c.why;
        EXPECT_EQ(b.Count(), 0) << c.why;
        // A constructor cannot return 0, so here refused values show as a set of size 0.
        COruBitSet viaConstructor(c.words, c.allocated, c.size, c.setCount, c.wordsInUse);
        EXPECT_EQ(viaConstructor.GetSize(), 0) << c.why;
    }
    COruBitSet good;
    // The same words with matching values are accepted, which shows that the refusals above come
    // from the numbers.
    EXPECT_EQ(good.Import(words, 4, 64, 2, 2), 1);
    EXPECT_EQ(good.IsSet(2), 1);
}

TEST(COruBitSet, OutOfRangeIndexesAreIgnored) {
    COruBitSet b(40);
    EXPECT_EQ(b.Set(40), 0);
    EXPECT_EQ(b.Set(-1), 0);
    EXPECT_EQ(b.Clear(1000), 0);
    EXPECT_EQ(b.IsSet(40), 0);
    EXPECT_EQ(b.IsSet(-1), 0);
    EXPECT_EQ(b.Count(), 0);
    // Refused writes must not create storage either.
    EXPECT_EQ(fieldsOf(b).words, nullptr);
    b.SetAll();
    EXPECT_EQ(b.IsSet(40), 0);
    EXPECT_EQ(b.GetNextSet(39), -1);
    // A start below the set acts like -1 and one above it like the size, so the searches find the
    // first and the last bit.
    EXPECT_EQ(b.GetNextSet(-10), 0);
    EXPECT_EQ(b.GetPrevSet(1000), 39);
    EXPECT_EQ(b.GetPrevSet(0), -1);
    // A negative size or extension is refused and leaves the current size untouched.
    EXPECT_EQ(b.SetSize(-1), 0);
    EXPECT_EQ(b.GetSize(), 40);
    EXPECT_EQ(b.Extend(-3, 1), 0);
    EXPECT_EQ(b.GetSize(), 40);
}

// With 40 against 41 bits each operation returns 0, and the left side must keep its contents, not
// a partly combined result.
TEST(COruBitSet, SetsOfDifferentSizesDoNotCombine) {
    COruBitSet a(40), b(41);
    a.Set(3);
    b.Set(4);
    EXPECT_EQ(a.And(b), 0);
    EXPECT_EQ(a.Or(b), 0);
    EXPECT_EQ(a.XOr(b), 0);
    EXPECT_EQ(a.Count(), 1);
    EXPECT_EQ(a.IsSet(3), 1);
}

TEST(COruBitSet, CopiesAreIndependent) {
    COruBitSet a(100);
    a.SetRange(10, 20);
    COruBitSet b(a);
    EXPECT_EQ(b.Equals(a), 1);
    b.Clear(15);
    EXPECT_EQ(a.IsSet(15), 1);
    COruBitSet c;
    c = b;
    EXPECT_EQ(c.Equals(b), 1);
    // Puts the same object on both sides of the assignment, whose contents must survive it.
    COruBitSet& alias = c;
    c = alias;
    EXPECT_EQ(c.Equals(b), 1);
    COruBitSet full(70);
    full.SetAll();
    COruBitSet fullCopy(full);
    // A copy of an all-set set without words must not create any.
    EXPECT_EQ(fieldsOf(fullCopy).words, nullptr);
    EXPECT_EQ(fullCopy.Count(), 70);
}

// --------------------------------------------------- random walk against a model

struct Lcg {
    uint64_t state;
    // The multiplication wraps modulo 2^64, which unsigned arithmetic defines. The shift keeps the
    // upper 31 bits, so the result always fits a non-negative int.
    uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<uint32_t>(state >> 33);
    }
    // Gives 0 to n - 1. For n of 0 or less it returns 0 without advancing the state, so callers
    // must still check for an empty set before using the result as an index.
    int below(int n) { return n > 0 ? static_cast<int>(next() % static_cast<uint32_t>(n)) : 0; }
};

// Builds a second operand and its model together: all clear, all set, or a few ranges, each in
// about a third of the calls.
COruBitSet makeOther(Lcg& rng, int size, Model& m) {
    COruBitSet o(size);
    m.assign(size, false);
    switch (rng.below(3)) {
    case 0:
        break; // all clear
    case 1:
        o.SetAll();
        m.assign(size, true);
        break;
    default:
        // Counts down to and including 0, so one to six ranges are set. They may overlap or run
        // past the end, where both sides clip them.
        for (int k = rng.below(6); k >= 0; --k) {
            int from = rng.below(size), to = from + rng.below(70);
            o.SetRange(from, to);
            setRange(m, from, to, true);
        }
    }
    return o;
}

TEST(COruBitSet, RandomOperationsMatchAModel) {
    // The fixed seed makes a failure repeatable, and the generator runs on through all start
    // sizes, so changing one step changes every later one.
    Lcg rng{12345};
    for (int startSize : {0, 31, 32, 33, 63, 64, 65, 200}) {
        COruBitSet b(startSize);
        Model m(startSize, false);
        for (int step = 0; step < 400; ++step) {
            // Size before the operation, which the Extend and combining cases rely on after the
            // set has changed.
            const int n = static_cast<int>(m.size());
            const int op = rng.below(14);
            std::string what = "size " + std::to_string(startSize) + " step " +
                               std::to_string(step) + " op " + std::to_string(op);
            switch (op) {
            case 0:
                if (n) {
                    int i = rng.below(n);
                    b.Set(i);
                    m[i] = true;
                }
                break;
            case 1:
                if (n) {
                    int i = rng.below(n);
                    b.Clear(i);
                    m[i] = false;
                }
                break;
            case 2:
            case 3: {
                // from lies between -1 and n, and to between from - 5 and from + 74, so clipped
                // and empty ranges both occur.
                int from = rng.below(n + 2) - 1, to = from + rng.below(80) - 5;
                bool value = op == 2;
                if (value)
                    b.SetRange(from, to);
                else
                    b.ClearRange(from, to);
                setRange(m, from, to, value);
                break;
            }
            case 4:
                b.SetAll();
                m.assign(n, true);
                break;
            case 5:
                b.ClearAll();
                m.assign(n, false);
                break;
            case 6:
                b.Not();
                m.flip();
                break;
            case 7: {
                int size = rng.below(300);
                ASSERT_EQ(b.SetSize(size), 1);
                m.resize(size, false);
                break;
            }
            case 8: {
                int count = rng.below(70);
                bool value = rng.below(2);
                ASSERT_EQ(b.Extend(count, value), 1);
                m.resize(n + count, value);
                break;
            }
            case 9:
            case 10:
            case 11: {
                Model om;
                // The operand gets the current size, because sets of different sizes refuse to
                // combine.
                COruBitSet o = makeOther(rng, n, om);
                if (op == 9)
                    b.And(o);
                else if (op == 10)
                    b.Or(o);
                else
                    b.XOr(o);
                for (int i = 0; i < n; ++i)
                    m[i] = op == 9 ? (m[i] && om[i]) : op == 10 ? (m[i] || om[i]) : (m[i] != om[i]);
                break;
            }
            case 12: {
                Fields f = fieldsOf(b);
                COruBitSet rebuilt(f.words, f.allocated, f.size, f.setCount, f.wordsInUse);
                ASSERT_EQ(rebuilt.Equals(b), 1) << what;
                // Later steps go on with the rebuilt set, so any flaw in its state shows in the
                // following comparisons.
                b = rebuilt;
                break;
            }
            default: {
                Model om;
                COruBitSet o = makeOther(rng, n, om);
                ASSERT_EQ(b.Equals(o), m == om ? 1 : 0) << what;
                break;
            }
            }
            expectMatches(b, m, what);
            // A failed ASSERT left only expectMatches, and without this check every later step
            // would report the same divergence again.
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

} // namespace
