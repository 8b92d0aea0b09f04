/*
 * Abstract view of a chart's settings and its parts. The settings come back one attribute object
 * at a time, while the parts come back together as one object list, so a caller walks that list to
 * reach them.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;
class COruObjectList;

// CHARTSYMBOL: a small chart at each feature, its parts the CHARTVALUE
// elements below it.
class IVxlChartSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getOutline() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getMode() = 0;
    virtual CVxlAttrImpl* getMinSize() = 0;
    virtual CVxlAttrImpl* getMinValue() = 0;
    virtual CVxlAttrImpl* getMaxSize() = 0;
    virtual CVxlAttrImpl* getMaxValue() = 0;
    virtual CVxlAttrImpl* getSize() = 0;
    virtual CVxlAttrImpl* getSizeField() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual COruObjectList* getChartValues() = 0;
};
