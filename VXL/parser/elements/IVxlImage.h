#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The image settings of a service (IMAGE).
class IVxlImage : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getPath() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getPixelCount() = 0;
};
