#pragma once

#include "IVxlConfig.h"

class IVxlImage;
class IVxlZip;

// CHANGESERVICE: a new configuration for a named running service.
class IVxlChangeService : public IVxlConfig {
  public:
    // With a reference added, or null.
    virtual IVxlImage* getImage() = 0;
    virtual IVxlZip* getZip() = 0;
    virtual CVxlAttrImpl* getName() = 0;
};
