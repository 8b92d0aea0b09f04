#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// RASTER_EXACT: the colour of one cell value.
class IVxlRasterExact : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getValue() = 0;
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getLabel() = 0;
};
