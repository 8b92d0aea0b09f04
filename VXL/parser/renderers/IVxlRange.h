#pragma once

#include "IVxlValueMapObject.h"

// RANGE: the class of a band of values.
class IVxlRange : public IVxlValueMapObject {
  public:
    virtual CVxlAttrImpl* getUpper() = 0;
    virtual CVxlAttrImpl* getLower() = 0;
    virtual CVxlAttrImpl* getEquality() = 0;
};
