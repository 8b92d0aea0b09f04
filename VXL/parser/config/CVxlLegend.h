/*
 * Declares the legend object, which holds one LEGEND element as typed attributes, as text and as a
 * DOM copy. read fills all three and the layer list. The attribute and node getters return plain
 * pointers to what the legend owns, so these must not be used after it is gone.
 */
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
    // The attributes in reading order.
    enum Attr {
        // These values index both m_attrs and the attribute table in the source file, from A_TITLE
        // at 0 to A_ANTIALIASING at 24. A new attribute goes before A_COUNT and needs a table row
        // at the same position.
        A_TITLE,
        A_FONT,
        A_WIDTH,
        A_HEIGHT,
        A_AUTOEXTEND,
        A_DISPLAY,
        A_BACKGROUNDCOLOR,
        A_TRANSCOLOR,
        A_CELLSPACING,
        A_REVERSEORDER,
        A_CANSPLIT,
        A_SPLITTEXT,
        A_COLUMNS,
        A_SWATCHWIDTH,
        A_SWATCHHEIGHT,
        A_TITLEFONTSIZE,
        A_LAYERFONTSIZE,
        A_VALUEFONTSIZE,
        A_TITLEFONTCOLOR,
        A_LAYERFONTCOLOR,
        A_VALUEFONTCOLOR,
        A_TITLEFONTSTYLE,
        A_LAYERFONTSTYLE,
        A_VALUEFONTSTYLE,
        A_ANTIALIASING,
        // Not an attribute but their number, 25, which sizes m_attrs.
        A_COUNT
    };

    explicit CVxlLegend(CContext* parent);
    ~CVxlLegend() override;

    // Returns VXL_FAILURE for a null or too deeply nested element before anything is stored,
    // otherwise the status of the first LAYER that fails, or VXL_SUCCESS.
    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getNodeString() override { return &m_nodeString; }
    // Null until read has made the copy; the node is freed with the legend.
    xercesc::DOMNode* getNode() override { return m_pNode; }
    CVxlAttrImpl* getTitle() override { return &m_attrs[A_TITLE]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getWidth() override { return &m_attrs[A_WIDTH]; }
    CVxlAttrImpl* getHeight() override { return &m_attrs[A_HEIGHT]; }
    CVxlAttrImpl* getAutoExtend() override { return &m_attrs[A_AUTOEXTEND]; }
    CVxlAttrImpl* getDisplay() override { return &m_attrs[A_DISPLAY]; }
    CVxlAttrImpl* getBackgroundColor() override { return &m_attrs[A_BACKGROUNDCOLOR]; }
    CVxlAttrImpl* getTransColor() override { return &m_attrs[A_TRANSCOLOR]; }
    CVxlAttrImpl* getCellSpacing() override { return &m_attrs[A_CELLSPACING]; }
    CVxlAttrImpl* getReverseOrder() override { return &m_attrs[A_REVERSEORDER]; }
    CVxlAttrImpl* getCanSplit() override { return &m_attrs[A_CANSPLIT]; }
    CVxlAttrImpl* getSplitText() override { return &m_attrs[A_SPLITTEXT]; }
    CVxlAttrImpl* getColumns() override { return &m_attrs[A_COLUMNS]; }
    CVxlAttrImpl* getSwatchWidth() override { return &m_attrs[A_SWATCHWIDTH]; }
    CVxlAttrImpl* getSwatchHeight() override { return &m_attrs[A_SWATCHHEIGHT]; }
    CVxlAttrImpl* getTitleFontSize() override { return &m_attrs[A_TITLEFONTSIZE]; }
    CVxlAttrImpl* getLayerFontSize() override { return &m_attrs[A_LAYERFONTSIZE]; }
    CVxlAttrImpl* getValueFontSize() override { return &m_attrs[A_VALUEFONTSIZE]; }
    CVxlAttrImpl* getTitleFontColor() override { return &m_attrs[A_TITLEFONTCOLOR]; }
    CVxlAttrImpl* getLayerFontColor() override { return &m_attrs[A_LAYERFONTCOLOR]; }
    CVxlAttrImpl* getValueFontColor() override { return &m_attrs[A_VALUEFONTCOLOR]; }
    CVxlAttrImpl* getTitleFontStyle() override { return &m_attrs[A_TITLEFONTSTYLE]; }
    CVxlAttrImpl* getLayerFontStyle() override { return &m_attrs[A_LAYERFONTSTYLE]; }
    CVxlAttrImpl* getValueFontStyle() override { return &m_attrs[A_VALUEFONTSTYLE]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    COruObjectList* getLegendLayers() override;

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    // The escaped text of the element as it was read, the sole source for toString.
    CVxlAttrImpl m_nodeString;
    // Created by read once it finds a LAYERS child, so null tells a legend without LAYERS from one
    // whose LAYERS is empty.
    COruObjectList* m_pLayers = nullptr;
    xercesc::DOMDocument* m_pDocument = nullptr;
    // Owned by m_pDocument, which must therefore live as long as this pointer is in use.
    xercesc::DOMNode* m_pNode = nullptr;
};
