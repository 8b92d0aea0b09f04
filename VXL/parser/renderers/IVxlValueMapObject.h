#pragma once

#include "IVxlObject.h"

class COruUString;
class CFormatter;
class CVxlAttrImpl;
class IVxlSymbol;

// A classification entry of a value-map renderer (EXACT, RANGE, OTHER).
class IVxlValueMapObject : public IVxlObject {
  public:
    // Passes on to the entry's symbol.
    virtual void removePrefix() = 0;
    // The entry's text; `flag` goes to the symbol (0: no server paths).
    virtual void toString2(COruUString& out, int flag, CFormatter* formatter) = 0;
    // The symbol with a reference added.
    virtual IVxlSymbol* getSymbol() = 0;
    virtual CVxlAttrImpl* getLabel() = 0;
};
