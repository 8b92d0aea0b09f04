#pragma once

// Legend entries of renderers: a map symbol with the text that describes it
// and the value it stands for, grouped in collections (a simple renderer's,
// a value-map renderer's) and in a collection of collections for a layer's
// or a map's legend. The legend library reads them through these
// interfaces.
//
// Virtual operations in slot order after those of IOruObject (destructors,
// addRef, release, queryInterface, clone):
//   ILabeledSymbol: getSymbol, getLabel, getValue
//   ILabeledSymbolCollection: get, getCount, getType
//   ILabeledSymbolCollectionCollection: get, getCount, add, hasAllSimple,
//     hasOnlyOneValueMap, hasComplex

#include "IOruObject.h"

class COruUString;
class IOruMapperSymbol;

enum {
    ORU_IID_LABELEDSYMBOL = 5000,
    ORU_IID_LABELEDSYMBOLCOLLECTION = 5001,
    ORU_IID_LABELEDSYMBOLCOLLECTIONCOLLECTION = 5002,
};

// Kinds of labeled-symbol collections.
enum { ORU_LSC_SIMPLE = 0, ORU_LSC_VALUEMAP = 1 };

class ILabeledSymbol : public IOruObject {
  public:
    // The symbol with a reference added, or null.
    virtual IOruMapperSymbol* getSymbol() = 0;
    virtual const COruUString& getLabel() = 0;
    virtual const COruUString& getValue() = 0;
};

class ILabeledSymbolCollection : public IOruObject {
  public:
    // Entry i with a reference added; null out of range.
    virtual ILabeledSymbol* get(int i) const = 0;
    virtual int getCount() const = 0;
    // ORU_LSC_SIMPLE, ORU_LSC_VALUEMAP or another kind its creator set.
    virtual int getType() const = 0;
};

class ILabeledSymbolCollectionCollection : public IOruObject {
  public:
    virtual ILabeledSymbolCollection* get(int i) const = 0;
    virtual int getCount() const = 0;
    // Appends (a reference added), counting the collection by its kind.
    virtual void add(ILabeledSymbolCollection* collection) = 0;
    // 1 when no value-map collection was added.
    virtual int hasAllSimple() = 0;
    // 1 when exactly one value-map collection and no simple one was added.
    virtual int hasOnlyOneValueMap() = 0;
    // 1 when a value-map collection was added.
    virtual int hasComplex() = 0;
};
