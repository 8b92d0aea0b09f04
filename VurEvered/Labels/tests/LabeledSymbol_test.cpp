// Legend entries and their collections.

#include <gtest/gtest.h>

#include "LabeledSymbol.h"
#include "LabeledSymbolCollection.h"
#include "LabeledSymbolCollectionCollection.h"
#include "OruTestText.h"
#include "TextLabel.h"

namespace {

LabeledSymbolCollection* collectionOf(int type, int entries) {
    LabeledSymbolCollection* c = new LabeledSymbolCollection();
    c->setType(type);
    for (int i = 0; i < entries; ++i) {
        LabeledSymbol* s = new LabeledSymbol(nullptr, U("label"), U("value"));
        c->add(s);
        s->release();
    }
    return c;
}

} // namespace

TEST(LabeledSymbolTest, HoldsItsSymbolAndTexts) {
    TextLabel* symbol = new TextLabel();
    LabeledSymbol* s = new LabeledSymbol(symbol, U("Roads"), U("1"));
    EXPECT_EQ(symbol->getRefCount(), 2);
    IOruMapperSymbol* got = s->getSymbol();
    EXPECT_EQ(got, static_cast<IOruMapperSymbol*>(symbol));
    got->release();
    EXPECT_EQ(utf8(s->getLabel()), "Roads");
    EXPECT_EQ(utf8(s->getValue()), "1");
    IOruObject* copy = s->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(symbol->getRefCount(), 3);
    for (long id : {5000L, 24L}) {
        IOruObject* o = s->queryInterface(id);
        EXPECT_NE(o, nullptr);
        o->release();
    }
    EXPECT_EQ(s->queryInterface(5001), nullptr);
    copy->release();
    s->release();
    EXPECT_EQ(symbol->getRefCount(), 1);
    symbol->release();
}

TEST(LabeledSymbolTest, CollectionsCountTheirKinds) {
    LabeledSymbolCollectionCollection* all = new LabeledSymbolCollectionCollection();
    EXPECT_EQ(all->hasAllSimple(), 1);
    EXPECT_EQ(all->hasComplex(), 0);
    EXPECT_EQ(all->hasOnlyOneValueMap(), 0);
    LabeledSymbolCollection* valueMap = collectionOf(1, 3);
    all->add(valueMap);
    EXPECT_EQ(all->hasOnlyOneValueMap(), 1);
    LabeledSymbolCollection* simple = collectionOf(0, 1);
    all->add(simple);
    EXPECT_EQ(all->hasOnlyOneValueMap(), 0);
    EXPECT_EQ(all->hasComplex(), 1);
    EXPECT_EQ(all->hasAllSimple(), 0);
    LabeledSymbolCollection* other = collectionOf(2, 0);
    all->add(other);
    EXPECT_EQ(all->getCount(), 3);
    EXPECT_EQ(all->get(-1), nullptr);
    EXPECT_EQ(all->get(3), nullptr);
    ILabeledSymbolCollection* first = all->get(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getCount(), 3);
    EXPECT_EQ(first->getType(), 1);
    EXPECT_EQ(first->get(3), nullptr);
    ILabeledSymbol* entry = first->get(2);
    ASSERT_NE(entry, nullptr);
    entry->release();
    first->release();

    IOruObject* copy = all->clone();
    ILabeledSymbolCollectionCollection* c = static_cast<ILabeledSymbolCollectionCollection*>(copy);
    EXPECT_EQ(c->getCount(), 3);
    EXPECT_EQ(c->hasComplex(), 1);
    EXPECT_EQ(c->hasOnlyOneValueMap(), 0);
    IOruObject* vmCopy = valueMap->clone();
    EXPECT_EQ(static_cast<ILabeledSymbolCollection*>(vmCopy)->getType(), 1);
    EXPECT_EQ(static_cast<ILabeledSymbolCollection*>(vmCopy)->getCount(), 3);
    vmCopy->release();
    copy->release();
    valueMap->release();
    simple->release();
    other->release();
    all->release();
}
