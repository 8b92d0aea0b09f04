/*
 * Answers questions about the mix of legend kinds from two running tallies, without walking the
 * stored collections. add() maintains the tallies and clone() copies them.
 */
#pragma once

#include "COruObjectCollectionMixin.h"
#include "ILabeledSymbol.h"
#include "OruObjectImpl.h"

// The legend collections of a layer or a map, counted by kind.
class LabeledSymbolCollectionCollection
    : public COruObjectCollectionMixin,
      public TOruObject<ILabeledSymbolCollectionCollection,
                        ORU_IID_LABELEDSYMBOLCOLLECTIONCOLLECTION>,
      public COruAllocated {
  public:
    LabeledSymbolCollectionCollection() = default;
    LabeledSymbolCollectionCollection(const LabeledSymbolCollectionCollection&) = delete;
    LabeledSymbolCollectionCollection& operator=(const LabeledSymbolCollectionCollection&) = delete;

    IOruObject* clone() const override;
    ILabeledSymbolCollection* get(int i) const override;
    int getCount() const override { return int(getObjectCount()); }
    void add(ILabeledSymbolCollection* collection) override;
    // An empty list also answers 1, since no value map has been counted.
    int hasAllSimple() override { return m_valueMapCount == 0 ? 1 : 0; }
    // One value map alone gives 1; one value map beside one simple collection gives 0, while
    // hasComplex() gives 1 for both.
    int hasOnlyOneValueMap() override {
        return (m_simpleCount == 0 && m_valueMapCount == 1) ? 1 : 0;
    }
    int hasComplex() override { return m_valueMapCount > 0 ? 1 : 0; }

  private:
    int m_simpleCount = 0;
    int m_valueMapCount = 0;
};
