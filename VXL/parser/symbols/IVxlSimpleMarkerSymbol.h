/*
 * Abstract view of a geometric marker's settings. The marker's own colour is one attribute object,
 * and shadow, glow, outline and blockout are reached through getters of their own beside it.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// SIMPLEMARKERSYMBOL: a point drawn as a geometric marker.
class IVxlSimpleMarkerSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getGlowing() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getBlockout() = 0;
    virtual CVxlAttrImpl* getUseCentroid() = 0;
};
