#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;

// DRAW of a request's map properties: whether the map is drawn, and the
// layers drawn separately.
class IVxlDraw : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getMap() = 0;
    // The SEPARATELAYER objects with a reference for the caller, or null
    // when the element had none.
    virtual COruObjectList* getSeparateLayers() = 0;
};
