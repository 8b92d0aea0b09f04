#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlCalloutMarkerSymbol.h"
#include "TVxlSymbol.h"

// CALLOUTMARKERSYMBOL: a label text with a back and a boundary colour.
class CVxlCalloutMarkerSymbol
    : public TVxlSymbol<IVxlCalloutMarkerSymbol, VXL_IID_CALLOUTMARKERSYMBOL> {
  public:
    explicit CVxlCalloutMarkerSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getBackColor() override { return &m_attrs[A_BACKCOLOR]; }
    CVxlAttrImpl* getBoundaryColor() override { return &m_attrs[A_BOUNDARYCOLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getInterval() override { return &m_attrs[A_INTERVAL]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getGlowing() override { return &m_attrs[A_GLOWING]; }

    // Attributes in reading order.
    enum Attr {
        A_FONTCOLOR,
        A_BACKCOLOR,
        A_BOUNDARYCOLOR,
        A_TRANSPARENCY,
        A_SHADOW,
        A_FONT,
        A_FONTSTYLE,
        A_INTERVAL,
        A_FONTSIZE,
        A_ANTIALIASING,
        A_OUTLINE,
        A_GLOWING,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
