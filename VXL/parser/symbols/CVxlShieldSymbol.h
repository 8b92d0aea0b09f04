#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlShieldSymbol.h"
#include "TVxlSymbol.h"

// SHIELDSYMBOL: a label inside a shield shape (type required).
class CVxlShieldSymbol : public TVxlSymbol<IVxlShieldSymbol, VXL_IID_SHIELDSYMBOL> {
  public:
    explicit CVxlShieldSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getType() override { return &m_attrs[A_TYPE]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getLabelMode() override { return &m_attrs[A_LABELMODE]; }
    CVxlAttrImpl* getMinSize() override { return &m_attrs[A_MINSIZE]; }
    CVxlAttrImpl* getBorderColor() override { return &m_attrs[A_BORDERCOLOR]; }
    CVxlAttrImpl* getTopColor() override { return &m_attrs[A_TOPCOLOR]; }
    CVxlAttrImpl* getMiddleColor() override { return &m_attrs[A_MIDDLECOLOR]; }
    CVxlAttrImpl* getBottomColor() override { return &m_attrs[A_BOTTOMCOLOR]; }

    // Attributes in reading order.
    enum Attr {
        A_TYPE,
        A_SHADOW,
        A_FONT,
        A_FONTSIZE,
        A_FONTSTYLE,
        A_FONTCOLOR,
        A_LABELMODE,
        A_MINSIZE,
        A_ANTIALIASING,
        A_BORDERCOLOR,
        A_TOPCOLOR,
        A_MIDDLECOLOR,
        A_BOTTOMCOLOR,
        A_TRANSPARENCY,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
