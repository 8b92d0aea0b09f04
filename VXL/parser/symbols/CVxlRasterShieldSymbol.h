#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlRasterShieldSymbol.h"
#include "TVxlSymbol.h"

// RASTERSHIELDSYMBOL: a label drawn on a picture. `image` is a server file
// and is written only when the writer allows server paths.
class CVxlRasterShieldSymbol
    : public TVxlSymbol<IVxlRasterShieldSymbol, VXL_IID_RASTERSHIELDSYMBOL> {
  public:
    explicit CVxlRasterShieldSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void toString2(COruUString& out, int flag, CFormatter* formatter) override;

    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getURL() override { return &m_attrs[A_URL]; }
    CVxlAttrImpl* getImage() override { return &m_attrs[A_IMAGE]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getTextPosition() override { return &m_attrs[A_TEXTPOSITION]; }
    CVxlAttrImpl* getLabelMode() override { return &m_attrs[A_LABELMODE]; }
    CVxlAttrImpl* getPrintMode() override { return &m_attrs[A_PRINTMODE]; }

    // Attributes in reading order.
    enum Attr {
        A_URL,
        A_IMAGE,
        A_SHADOW,
        A_FONT,
        A_FONTSIZE,
        A_FONTSTYLE,
        A_FONTCOLOR,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_TEXTPOSITION,
        A_LABELMODE,
        A_PRINTMODE,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
