#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The size and resolution of a feature request (FEATURESIZE).
class IVxlFeatureSize : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getDPI() = 0;
    virtual CVxlAttrImpl* getHeight() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
};
