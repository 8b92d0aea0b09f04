#pragma once

#include "IVxlLabelRenderer.h"

class IVxlSymbol;

// SIMPLELABELRENDERER: every feature labelled with the values of `field`.
class IVxlSimpleLabelRenderer : public IVxlLabelRenderer {
  public:
    // The symbol with a reference added.
    virtual IVxlSymbol* getSymbol() = 0;
    virtual CVxlAttrImpl* getField() = 0;
};
