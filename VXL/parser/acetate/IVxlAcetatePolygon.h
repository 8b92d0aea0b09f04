#pragma once

#include "IVxlObject.h"

class IOruPolygon;
class IVxlSymbol;

// An acetate polygon: a polygon drawn with a symbol (POLYGON element with
// coords, or the POLYGON/ENVELOPE form inside an OBJECT).
class IVxlAcetatePolygon : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IOruPolygon* getPolygon() = 0;
    virtual IVxlSymbol* getSymbol() = 0;
};
