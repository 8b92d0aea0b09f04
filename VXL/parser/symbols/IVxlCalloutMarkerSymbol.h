/*
 * Abstract view of one element's attributes. Each getter hands out a pointer to a non-const
 * attribute object, so a caller can change a value through it as well as read it; the symbol type
 * comes from IVxlSymbol.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// CALLOUTMARKERSYMBOL: a label text with a back and a boundary colour.
class IVxlCalloutMarkerSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getBackColor() = 0;
    virtual CVxlAttrImpl* getBoundaryColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getInterval() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getGlowing() = 0;
};
