#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// One layer drawn separately (SEPARATELAYER): its id and image size.
class IVxlDrawSeparateLayer : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getId() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getHeight() = 0;
};
