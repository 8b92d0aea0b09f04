#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The user-interface font of a service (UIFONT).
class IVxlUIFont : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getSize() = 0;
    virtual CVxlAttrImpl* getStyle() = 0;
};
