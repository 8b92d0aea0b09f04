// Legend entries and their collections.

#include <gtest/gtest.h>

#include "LabeledSymbol.h"
#include "LabeledSymbolCollection.h"
#include "LabeledSymbolCollectionCollection.h"
#include "OruTestText.h"
#include "TextLabel.h"

namespace {

// Each entry is made without a symbol and dropped by the loop's own reference at the end of its
// pass, so the collection has to hold a reference of its own. The caller receives the one
// reference to the finished collection; 0 entries give an empty one.
TOruRef<LabeledSymbolCollection> collectionOf(int type, int entries) {
    TOruRef<LabeledSymbolCollection> c(new LabeledSymbolCollection());
    c->setType(type);
    for (int i = 0; i < entries; ++i) {
        TOruRef<LabeledSymbol> s(new LabeledSymbol(nullptr, U("label"), U("value")));
        c->add(s.get());
    }
    return c;
}

} // namespace

TEST(LabeledSymbolTest, HoldsItsSymbolAndTexts) {
    TOruRef<TextLabel> symbol(new TextLabel());
    TOruRef<LabeledSymbol> s(new LabeledSymbol(symbol.get(), U("Roads"), U("1")));
    // One reference is the test's, the other is the entry's.
    EXPECT_EQ(symbol->getRefCount(), 2);
    TOruRef<IOruMapperSymbol> got(s->getSymbol());
    EXPECT_EQ(got.get(), static_cast<IOruMapperSymbol*>(symbol.get()));
    // getSymbol() hands out a counted reference. It has to go before the counts below are checked,
    // or the 3 would be a 4.
    got.reset();
    EXPECT_EQ(utf8(s->getLabel()), "Roads");
    EXPECT_EQ(utf8(s->getValue()), "1");
    // The clone shares the symbol instead of copying it: test, entry and clone make 3 references.
    TOruRef<IOruObject> copy(s->clone());
    ASSERT_NE(copy.get(), nullptr);
    EXPECT_EQ(symbol->getRefCount(), 3);
    for (long id : {5000L, 24L}) {
        TOruRef<IOruObject> o(s->queryInterface(id));
        EXPECT_NE(o.get(), nullptr);
    }
    // An unknown id yields null, so there is no reference to release here.
    EXPECT_EQ(s->queryInterface(5001), nullptr);
    copy.reset();
    s.reset();
    // With entry and clone gone only the test's reference is left; a higher count would mean that
    // one of them leaked its symbol.
    EXPECT_EQ(symbol->getRefCount(), 1);
}

TEST(LabeledSymbolTest, CollectionsCountTheirKinds) {
    TOruRef<LabeledSymbolCollectionCollection> all(new LabeledSymbolCollectionCollection());
    // With nothing in it the outer collection counts as all simple.
    EXPECT_EQ(all->hasAllSimple(), 1);
    EXPECT_EQ(all->hasComplex(), 0);
    EXPECT_EQ(all->hasOnlyOneValueMap(), 0);
    TOruRef<LabeledSymbolCollection> valueMap(collectionOf(1, 3));
    all->add(valueMap.get());
    EXPECT_EQ(all->hasOnlyOneValueMap(), 1);
    // A second collection of another type ends the "only one value map" state, although the value
    // map is still there.
    TOruRef<LabeledSymbolCollection> simple(collectionOf(0, 1));
    all->add(simple.get());
    EXPECT_EQ(all->hasOnlyOneValueMap(), 0);
    EXPECT_EQ(all->hasComplex(), 1);
    EXPECT_EQ(all->hasAllSimple(), 0);
    TOruRef<LabeledSymbolCollection> other(collectionOf(2, 0));
    all->add(other.get());
    EXPECT_EQ(all->getCount(), 3);
    // An index just outside either end, -1 or 3 for three collections, gives null.
    EXPECT_EQ(all->get(-1), nullptr);
    EXPECT_EQ(all->get(3), nullptr);
    TOruRef<ILabeledSymbolCollection> first(all->get(0));
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(first->getCount(), 3);
    EXPECT_EQ(first->getType(), 1);
    EXPECT_EQ(first->get(3), nullptr);
    TOruRef<ILabeledSymbol> entry(first->get(2));
    ASSERT_NE(entry.get(), nullptr);
    entry.reset();
    first.reset();

    TOruRef<IOruObject> copy(all->clone());
    // clone() returns the general object interface, so the cast is needed to reach the counts; the
    // reference stays with copy.
    ILabeledSymbolCollectionCollection* c =
        static_cast<ILabeledSymbolCollectionCollection*>(copy.get());
    EXPECT_EQ(c->getCount(), 3);
    EXPECT_EQ(c->hasComplex(), 1);
    EXPECT_EQ(c->hasOnlyOneValueMap(), 0);
    TOruRef<IOruObject> vmCopy(valueMap->clone());
    EXPECT_EQ(static_cast<ILabeledSymbolCollection*>(vmCopy.get())->getType(), 1);
    EXPECT_EQ(static_cast<ILabeledSymbolCollection*>(vmCopy.get())->getCount(), 3);
}
