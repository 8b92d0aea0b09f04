#pragma once

#include "COruObjectCollectionMixin.h"
#include "ILabeledSymbol.h"
#include "OruObjectImpl.h"

// The legend entries of one renderer, of one kind (simple or value map).
class LabeledSymbolCollection
    : public COruObjectCollectionMixin,
      public TOruObject<ILabeledSymbolCollection, ORU_IID_LABELEDSYMBOLCOLLECTION>,
      public COruAllocated {
  public:
    LabeledSymbolCollection() = default;
    LabeledSymbolCollection(const LabeledSymbolCollection&) = delete;
    LabeledSymbolCollection& operator=(const LabeledSymbolCollection&) = delete;

    // The same entries (references added) and kind.
    IOruObject* clone() const override;
    ILabeledSymbol* get(int i) const override;
    int getCount() const override { return int(getObjectCount()); }
    int getType() const override { return m_type; }

    // Appends at index getCount() (a reference added).
    void add(ILabeledSymbol* symbol);
    void setType(int type) { m_type = type; }

  private:
    int m_type = ORU_LSC_SIMPLE;
};
