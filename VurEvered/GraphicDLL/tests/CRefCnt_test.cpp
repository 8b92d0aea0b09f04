/*
 * Checks the counting base class: deletion on the last release, what copying does to counts, and
 * where the count lies in memory. A probe adds to an outside counter in its destructor, so
 * deletion can be seen after the object is gone.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CRefCnt.h"
#include "hsGFontCollection.h"

namespace {
struct RefCntProbe : CRefCnt {
    explicit RefCntProbe(int* gone) : m_gone(gone) {}
    ~RefCntProbe() override { ++*m_gone; }
    int* m_gone;
};

// Reads the four bytes behind the first pointer directly, bypassing getRefCount, to pin the layout
// itself.
int32_t countInPlace(const CRefCnt* p) {
    int32_t v = 0;
    std::memcpy(&v, reinterpret_cast<const char*>(p) + sizeof(void*), sizeof v);
    return v;
}
} // namespace

TEST(CRefCnt, LastReleaseDeletesThroughTheVirtualDestructor) {
    int gone = 0;
    CRefCnt* p = new RefCntProbe(&gone);
    EXPECT_EQ(p->getRefCount(), 1);
    p->addRef();
    p->release();
    EXPECT_EQ(gone, 0);
    p->release();
    EXPECT_EQ(gone, 1);
}

TEST(CRefCnt, ACopyHasItsOwnSingleHolder) {
    int gone = 0;
    RefCntProbe a(&gone);
    a.addRef();
    RefCntProbe b(a);
    EXPECT_EQ(b.getRefCount(), 1);
    // Assignment must leave both counts alone: they tell who holds each object, not what it
    // contains.
    b = a;
    EXPECT_EQ(b.getRefCount(), 1);
    EXPECT_EQ(a.getRefCount(), 2);
}

// Separately built users read the count right after the virtual table
// pointer, and derived interfaces put their first operation right after the
// destructor pair.
TEST(CRefCnt, TheCountFollowsTheTablePointer) {
    int gone = 0;
    RefCntProbe* p = new RefCntProbe(&gone);
    p->addRef();
    EXPECT_EQ(countInPlace(p), 2);
    p->release();
    EXPECT_EQ(countInPlace(p), 1);
    p->release();
    EXPECT_EQ(sizeof(CRefCnt), sizeof(void*) + (sizeof(void*) == 8 ? 8u : 4u));
}

TEST(CRefCnt, AFontCollectionIsCountedLikeTheOtherObjects) {
    hsGFontCollection* c = new hsGFontCollection(u"/nonexistent/none.ttc");
    // Takes over the reference from `new` without adding one, so the count stays 1.
    TOruRef<CRefCnt> base(c);
    EXPECT_EQ(base->getRefCount(), 1);
    EXPECT_EQ(c->Count(), 0);
}
