/*
 * Abstract view of a gradient's settings, with the two end colours, the gradient type and the
 * drawing options as separate attribute objects.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// GRADIENTFILLSYMBOL: an area filled with a colour gradient.
class IVxlGradientFillSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getStartColor() = 0;
    virtual CVxlAttrImpl* getFinishColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
};
