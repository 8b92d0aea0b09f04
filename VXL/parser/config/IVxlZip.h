#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// URL and directory of a service's archives (ZIP).
class IVxlZip : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getPath() = 0;
};
