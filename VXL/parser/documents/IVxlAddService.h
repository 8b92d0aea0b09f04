#pragma once

#include "IVxlConfig.h"

class IVxlImage;
class IVxlZip;

// ADDSERVICE: a named service with its configuration and output elements.
class IVxlAddService : public IVxlConfig {
  public:
    // With a reference added, or null.
    virtual IVxlImage* getImage() = 0;
    virtual IVxlZip* getZip() = 0;
    virtual CVxlAttrImpl* getName() = 0;
};
