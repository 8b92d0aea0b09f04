#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// TEXTMARKERSYMBOL: the symbol of an acetate text, made by that text itself.
class IVxlAcetateTextMarkerSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getBlockout() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getGlowing() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getInterval() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getPrintMode() = 0;
    virtual CVxlAttrImpl* getHAlignment() = 0;
    virtual CVxlAttrImpl* getVAlignment() = 0;
    virtual CVxlAttrImpl* getAngle() = 0;
};
