#pragma once

#include "IOruObject.h"

class ILabeledSymbolCollectionCollection;

// Made by the image service for the legend library, which makes its
// collections of labeled symbols through it.
//
// Virtual operations in slot order after those of IOruObject:
// createLabeledSymbolCollectionCollection.
class IInterfaceFactory : public IOruObject {
  public:
    // A new, empty collection of labeled-symbol collections (one reference
    // for the caller), or null when none can be made.
    virtual ILabeledSymbolCollectionCollection* createLabeledSymbolCollectionCollection() = 0;
};
