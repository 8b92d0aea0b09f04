#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IOruMultiPoint;

// An acetate SCALEBAR: where a scale bar goes and how it looks.
class IVxlAcetateScaleBar : public IVxlObject {
  public:
    // With a reference for the caller, or null before a successful read.
    virtual IOruMultiPoint* getPoint() = 0;
    // The element's own attributes, no reference.
    virtual CVxlAttrImpl* getBarWidth() = 0;
    virtual CVxlAttrImpl* getFontSize() = 0;
    virtual CVxlAttrImpl* getBarTransparency() = 0;
    virtual CVxlAttrImpl* getTextTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getFontColor() = 0;
    virtual CVxlAttrImpl* getBarColor() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getStyle() = 0;
    virtual CVxlAttrImpl* getMapUnits() = 0;
    virtual CVxlAttrImpl* getScaleUnits() = 0;
    virtual CVxlAttrImpl* getDistance() = 0;
    virtual CVxlAttrImpl* getScreenLength() = 0;
    virtual CVxlAttrImpl* getPrecision() = 0;
    virtual CVxlAttrImpl* getRound() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getMode() = 0;
};
