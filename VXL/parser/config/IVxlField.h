#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// A field of a stored-query variable (FIELD).
class IVxlField : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getPrecision() = 0;
    virtual CVxlAttrImpl* getSize() = 0;
};
