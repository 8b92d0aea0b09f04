#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// An EXTENSION of a layer, of any type.
class IVxlLayerExtension : public IVxlObject {
  public:
    // The EXTENSION's type text as read.
    virtual CVxlAttrImpl* getType() = 0;
};
