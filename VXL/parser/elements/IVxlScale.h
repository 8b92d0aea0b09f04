#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
// The scale of a dataframe (SCALE).
class IVxlScale : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getRF() = 0;
    virtual CVxlAttrImpl* getX() = 0;
    virtual CVxlAttrImpl* getY() = 0;
};
