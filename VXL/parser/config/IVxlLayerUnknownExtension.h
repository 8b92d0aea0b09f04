#pragma once

#include "IVxlLayerExtension.h"

// A layer extension of a type the protocol does not interpret.
class IVxlLayerUnknownExtension : public IVxlLayerExtension {
  public:
    // One blank and the element's text as received.
    virtual CVxlAttrImpl* getExtString() = 0;
};
