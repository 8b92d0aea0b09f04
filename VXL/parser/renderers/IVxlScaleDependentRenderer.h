#pragma once

#include "IVxlRenderer.h"

class CVxlAttrImpl;

// SCALEDEPENDENTRENDERER: one renderer applied only between two map scales.
class IVxlScaleDependentRenderer : public IVxlRenderer {
  public:
    // The child renderer with a reference added.
    virtual IVxlRenderer* getRenderer() = 0;
    virtual CVxlAttrImpl* getLower() = 0;
    virtual CVxlAttrImpl* getUpper() = 0;
    // On: toString2 writes the bounds as relative scales ("1:N").
    virtual void useRFinOutput(bool on) = 0;
};
