#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlQuery;
class IVxlRenderer;

// A request's change to one service layer (LAYERDEF): its visibility, and a
// query and a renderer of its own for this request.
class IVxlLayerDef : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IVxlQuery* getQuery() = 0;
    virtual IVxlRenderer* getRenderer() = 0;
    // The element's own attributes, no reference; name and id as received.
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getID() = 0;
    virtual CVxlAttrImpl* getVisible() = 0;
};
