#pragma once

#include "VxlForward.h"
#include <xercesc/dom/DOMDocument.hpp>

#include "CVxlAttrImpl.h"
#include "IVxlLegend.h"
#include "TVxlObject.h"

class COruObjectList;

// LEGEND: 25 optional attributes of the legend's look and the LAYER entries
// of its LAYERS child. Written back as received. The legend keeps a copy of
// its element in a document of its own, so that the node stays valid after
// the parser has moved on to the next request.
class CVxlLegend : public TVxlObject<IVxlLegend, VXL_IID_LEGEND> {
  public:
    explicit CVxlLegend(CContext* parent);
    ~CVxlLegend() override;

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getNodeString() override { return &m_nodeString; }
    xercesc::DOMNode* getNode() override { return m_pNode; }
    CVxlAttrImpl* getTitle() override { return &m_attrs[TITLE]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[FONT]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[WIDTH]; }
    CVxlAttrImpl* getHeight() override { return &m_attrs[HEIGHT]; }
    CVxlAttrImpl* getAutoExtend() override { return &m_attrs[AUTOEXTEND]; }
    CVxlAttrImpl* getDisplay() override { return &m_attrs[DISPLAY]; }
    CVxlAttrImpl* getBackgroundColor() override { return &m_attrs[BACKGROUNDCOLOR]; }
    CVxlAttrImpl* getTransColor() override { return &m_attrs[TRANSCOLOR]; }
    CVxlAttrImpl* getCellSpacing() override { return &m_attrs[CELLSPACING]; }
    CVxlAttrImpl* getReverseOrder() override { return &m_attrs[REVERSEORDER]; }
    CVxlAttrImpl* getCanSplit() override { return &m_attrs[CANSPLIT]; }
    CVxlAttrImpl* getSplitText() override { return &m_attrs[SPLITTEXT]; }
    CVxlAttrImpl* getColumns() override { return &m_attrs[COLUMNS]; }
    CVxlAttrImpl* getSwatchWidth() override { return &m_attrs[SWATCHWIDTH]; }
    CVxlAttrImpl* getSwatchHeight() override { return &m_attrs[SWATCHHEIGHT]; }
    CVxlAttrImpl* getTitleFontSize() override { return &m_attrs[TITLEFONTSIZE]; }
    CVxlAttrImpl* getLayerFontSize() override { return &m_attrs[LAYERFONTSIZE]; }
    CVxlAttrImpl* getValueFontSize() override { return &m_attrs[VALUEFONTSIZE]; }
    CVxlAttrImpl* getTitleFontColor() override { return &m_attrs[TITLEFONTCOLOR]; }
    CVxlAttrImpl* getLayerFontColor() override { return &m_attrs[LAYERFONTCOLOR]; }
    CVxlAttrImpl* getValueFontColor() override { return &m_attrs[VALUEFONTCOLOR]; }
    CVxlAttrImpl* getTitleFontStyle() override { return &m_attrs[TITLEFONTSTYLE]; }
    CVxlAttrImpl* getLayerFontStyle() override { return &m_attrs[LAYERFONTSTYLE]; }
    CVxlAttrImpl* getValueFontStyle() override { return &m_attrs[VALUEFONTSTYLE]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[ANTIALIASING]; }
    COruObjectList* getLegendLayers() override;

  private:
    // The attributes in reading order.
    enum {
        TITLE,
        FONT,
        WIDTH,
        HEIGHT,
        AUTOEXTEND,
        DISPLAY,
        BACKGROUNDCOLOR,
        TRANSCOLOR,
        CELLSPACING,
        REVERSEORDER,
        CANSPLIT,
        SPLITTEXT,
        COLUMNS,
        SWATCHWIDTH,
        SWATCHHEIGHT,
        TITLEFONTSIZE,
        LAYERFONTSIZE,
        VALUEFONTSIZE,
        TITLEFONTCOLOR,
        LAYERFONTCOLOR,
        VALUEFONTCOLOR,
        TITLEFONTSTYLE,
        LAYERFONTSTYLE,
        VALUEFONTSTYLE,
        ANTIALIASING,
        ATTR_COUNT
    };

    CVxlAttrImpl m_attrs[ATTR_COUNT];
    CVxlAttrImpl m_nodeString;
    COruObjectList* m_pLayers = nullptr;
    xercesc::DOMDocument* m_pDocument = nullptr;
    xercesc::DOMNode* m_pNode = nullptr;
};
