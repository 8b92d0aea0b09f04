#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// RASTER_RANGE: the colour of a band of cell values.
class IVxlRasterRange : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getUpper() = 0;
    virtual CVxlAttrImpl* getLower() = 0;
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getLabel() = 0;
    virtual CVxlAttrImpl* getEquality() = 0;
};
