#pragma once

#include "IVxlRenderer.h"

class IVxlSymbol;

// SIMPLERENDERER: one symbol for every feature.
class IVxlSimpleRenderer : public IVxlRenderer {
  public:
    // The symbol with a reference added, or null.
    virtual IVxlSymbol* getSymbol() = 0;
};
