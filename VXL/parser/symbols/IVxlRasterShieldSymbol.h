#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// RASTERSHIELDSYMBOL: a label drawn on a picture. `image` is a server file
// and is written only when the writer allows server paths.
class IVxlRasterShieldSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getImage() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getTextPosition() = 0;
    virtual CVxlAttrImpl* getLabelMode() = 0;
    virtual CVxlAttrImpl* getPrintMode() = 0;
};
