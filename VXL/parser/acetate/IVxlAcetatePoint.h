#pragma once

#include "IVxlObject.h"

class IOruMultiPoint;
class IVxlSymbol;

// An acetate point: a one-point geometry drawn with a symbol. Both the POINT
// element and the MULTIPOINT form inside an OBJECT answer this interface.
class IVxlAcetatePoint : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IOruMultiPoint* getPoint() = 0;
    virtual IVxlSymbol* getSymbol() = 0;
};
