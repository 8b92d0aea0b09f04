#pragma once

#include "IInterfaceFactory.h"
#include "OruObjectImpl.h"

// The factory the legend library makes its labeled-symbol collections with.
class AuxIntfaceFactory : public TOruObject<IInterfaceFactory>, public COruAllocated {
  public:
    IOruObject* clone() const override { return new AuxIntfaceFactory(); }
    ILabeledSymbolCollectionCollection* createLabeledSymbolCollectionCollection() override;
};
