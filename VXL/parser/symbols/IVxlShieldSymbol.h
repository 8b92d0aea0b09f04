/*
 * Abstract view of a shield label's settings, handed out as modifiable attribute objects. The font
 * colour stands apart from the four colours of the shield itself (border, top, middle and bottom),
 * so changing the text means using the font getters.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// SHIELDSYMBOL: a label inside a shield shape (type required).
class IVxlShieldSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getLabelMode() = 0;
    virtual CVxlAttrImpl* getMinSize() = 0;
    virtual CVxlAttrImpl* getBorderColor() = 0;
    virtual CVxlAttrImpl* getTopColor() = 0;
    virtual CVxlAttrImpl* getMiddleColor() = 0;
    virtual CVxlAttrImpl* getBottomColor() = 0;
};
