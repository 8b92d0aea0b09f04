#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The size, print size and resolution of a map image (IMAGESIZE).
class IVxlImageSize : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getDPI() = 0;
    virtual CVxlAttrImpl* getScaleSymbols() = 0;
    virtual CVxlAttrImpl* getHeight() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getPrintHeight() = 0;
    virtual CVxlAttrImpl* getPrintWidth() = 0;
    virtual CVxlAttrImpl* getAdjustAccuracy() = 0;
};
