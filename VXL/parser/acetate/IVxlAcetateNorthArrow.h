#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IOruMultiPoint;

// An acetate NORTHARROW: where a north arrow goes and how it looks.
class IVxlAcetateNorthArrow : public IVxlObject {
  public:
    // With a reference for the caller, or null before a successful read.
    virtual IOruMultiPoint* getPoint() = 0;
    // The element's own attributes, no reference.
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getSize() = 0;
    virtual CVxlAttrImpl* getAngle() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
};
