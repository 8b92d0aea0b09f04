#pragma once

#include "IVxlObject.h"

class IOruPolyline;
class IVxlSymbol;

// An acetate line: a polyline drawn with a symbol (LINE element, or the
// POLYLINE form inside an OBJECT).
class IVxlAcetateLine : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IOruPolyline* getLine() = 0;
    virtual IVxlSymbol* getSymbol() = 0;
};
