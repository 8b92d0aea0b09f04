#pragma once

#include "IVxlObject.h"

class COruUString;
class CFormatter;

// A symbol: how a feature, an acetate object or a label is drawn. The symbol
// type is the interface id of the symbol's own kind, so a reader switches on
// getSymbolType and asks queryInterface for that same id.
class IVxlSymbol : public IVxlObject {
  public:
    virtual int getSymbolType() = 0;
    // Takes the field-name prefix off the attributes that received one.
    virtual void removePrefix() = 0;
    // As toString; with `flag` 0 attributes naming server files are left out.
    virtual void toString2(COruUString& out, int flag, CFormatter* formatter) = 0;
};
