#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlAcetateTextMarkerSymbol.h"
#include "TVxlSymbol.h"

// TEXTMARKERSYMBOL: the symbol of an acetate text, made by that text itself.
class CVxlAcetateTextMarkerSymbol
    : public TVxlSymbol<IVxlAcetateTextMarkerSymbol, VXL_IID_ACETATETEXTMARKERSYMBOL> {
  public:
    explicit CVxlAcetateTextMarkerSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getBlockout() override { return &m_attrs[A_BLOCKOUT]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getGlowing() override { return &m_attrs[A_GLOWING]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getInterval() override { return &m_attrs[A_INTERVAL]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getPrintMode() override { return &m_attrs[A_PRINTMODE]; }
    CVxlAttrImpl* getHAlignment() override { return &m_attrs[A_HALIGNMENT]; }
    CVxlAttrImpl* getVAlignment() override { return &m_attrs[A_VALIGNMENT]; }
    CVxlAttrImpl* getAngle() override { return &m_attrs[A_ANGLE]; }

    // Attributes in reading order.
    enum Attr {
        A_FONTCOLOR,
        A_BLOCKOUT,
        A_OUTLINE,
        A_GLOWING,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_SHADOW,
        A_FONT,
        A_FONTSTYLE,
        A_INTERVAL,
        A_FONTSIZE,
        A_OVERLAP,
        A_PRINTMODE,
        A_HALIGNMENT,
        A_VALIGNMENT,
        A_ANGLE,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
