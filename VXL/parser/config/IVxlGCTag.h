#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The value of one address component (GCTAG).
class IVxlGCTag : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getID() = 0;
    virtual CVxlAttrImpl* getValue() = 0;
};
