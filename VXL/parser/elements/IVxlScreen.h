#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
// The client's screen resolution (SCREEN).
class IVxlScreen : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getDPI() = 0;
};
