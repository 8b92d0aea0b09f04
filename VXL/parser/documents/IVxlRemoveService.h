#pragma once

#include "IVxlDocument.h"

// REMOVESERVICE: drop the service named by getName.
class IVxlRemoveService : public IVxlDocument {
  public:
    virtual CVxlAttrImpl* getName() = 0;
};
