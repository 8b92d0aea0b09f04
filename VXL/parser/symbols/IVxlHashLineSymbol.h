/*
 * Abstract view of a ticked line's settings, in which the thickness of the line, the thickness of
 * the ticks and the overall width are three separate attribute objects.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// HASHLINESYMBOL: a line drawn with cross ticks.
class IVxlHashLineSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getInterval() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getLineThickness() = 0;
    virtual CVxlAttrImpl* getTickThickness() = 0;
    virtual CVxlAttrImpl* getType() = 0;
};
