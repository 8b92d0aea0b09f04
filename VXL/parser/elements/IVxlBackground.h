#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// Background and transparent colour of a map image (BACKGROUND).
class IVxlBackground : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransColor() = 0;
};
