#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// Transparent colour and transparency of a raster layer (IMAGEPROPERTIES).
class IVxlImageProperties : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getTransColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
};
