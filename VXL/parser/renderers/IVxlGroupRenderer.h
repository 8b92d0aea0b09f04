#pragma once

#include "IVxlRenderer.h"

class COruObjectList;

// GROUPRENDERER: several renderers applied to the same layer.
class IVxlGroupRenderer : public IVxlRenderer {
  public:
    // The child renderers in reading order, the list with a reference added.
    virtual COruObjectList* getRenderers() = 0;
};
