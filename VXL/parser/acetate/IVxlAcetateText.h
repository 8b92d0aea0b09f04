#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IOruMultiPoint;
class IVxlAcetateTextMarkerSymbol;

// An acetate TEXT: a label at a point, drawn with a text marker symbol.
class IVxlAcetateText : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IOruMultiPoint* getPoint() = 0;
    virtual IVxlAcetateTextMarkerSymbol* getSymbol() = 0;
    // The element's own attribute, no reference.
    virtual CVxlAttrImpl* getLabel() = 0;
};
