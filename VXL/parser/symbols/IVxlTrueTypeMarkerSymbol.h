#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// TRUETYPEMARKERSYMBOL: a point drawn as one character of a font, fixed or
// taken from a field, optionally rotated. The field names take the prefix.
class IVxlTrueTypeMarkerSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getGlowing() = 0;
    virtual CVxlAttrImpl* getBlockout() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getFontStyle() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getAngle() = 0;
    virtual CVxlAttrImpl* getCharacter() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getUseCentroid() = 0;
    virtual CVxlAttrImpl* getAngleField() = 0;
    virtual CVxlAttrImpl* getCharacterField() = 0;
    virtual CVxlAttrImpl* getRotateMethod() = 0;
    virtual CVxlAttrImpl* getHotSpot() = 0;
};
