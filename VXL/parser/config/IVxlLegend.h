#pragma once

#include <xercesc/dom/DOMNode.hpp>

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;

// The look of a legend image (LEGEND). Separately built legend drawers use
// this interface: keep the slot order.
class IVxlLegend : public IVxlObject {
  public:
    // One blank and the element as received.
    virtual CVxlAttrImpl* getNodeString() = 0;
    // The legend's own copy of the element, valid while this object lives.
    virtual xercesc::DOMNode* getNode() = 0;
    virtual CVxlAttrImpl* getTitle() = 0;
    virtual CVxlAttrImpl* getFont() = 0;
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getHeight() = 0;
    virtual CVxlAttrImpl* getAutoExtend() = 0;
    virtual CVxlAttrImpl* getDisplay() = 0;
    virtual CVxlAttrImpl* getBackgroundColor() = 0;
    virtual CVxlAttrImpl* getTransColor() = 0;
    virtual CVxlAttrImpl* getCellSpacing() = 0;
    virtual CVxlAttrImpl* getReverseOrder() = 0;
    virtual CVxlAttrImpl* getCanSplit() = 0;
    virtual CVxlAttrImpl* getSplitText() = 0;
    virtual CVxlAttrImpl* getColumns() = 0;
    virtual CVxlAttrImpl* getSwatchWidth() = 0;
    virtual CVxlAttrImpl* getSwatchHeight() = 0;
    virtual CVxlAttrImpl* getTitleFontSize() = 0;
    virtual CVxlAttrImpl* getLayerFontSize() = 0;
    virtual CVxlAttrImpl* getValueFontSize() = 0;
    virtual CVxlAttrImpl* getTitleFontColor() = 0;
    virtual CVxlAttrImpl* getLayerFontColor() = 0;
    virtual CVxlAttrImpl* getValueFontColor() = 0;
    virtual CVxlAttrImpl* getTitleFontStyle() = 0;
    virtual CVxlAttrImpl* getLayerFontStyle() = 0;
    virtual CVxlAttrImpl* getValueFontStyle() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    // The IVxlLegendLayer objects with a reference for the caller; null when
    // the legend has no LAYERS child.
    virtual COruObjectList* getLegendLayers() = 0;
};
