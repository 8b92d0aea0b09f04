#pragma once

#include "IVxlValueMapObject.h"

// EXACT: the class of one value.
class IVxlExact : public IVxlValueMapObject {
  public:
    virtual CVxlAttrImpl* getValue() = 0;
    virtual CVxlAttrImpl* getMethod() = 0;
};
