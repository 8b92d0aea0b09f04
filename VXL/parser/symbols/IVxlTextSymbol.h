#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// TEXTSYMBOL: how label text is drawn. Keeps the font name twice: plain for
// the drawing, escaped for writing.
class IVxlTextSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getBlockout() = 0;
    virtual CVxlAttrImpl* getGlowing() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getInterval() = 0;
    virtual CVxlAttrImpl* getPrintMode() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
};
