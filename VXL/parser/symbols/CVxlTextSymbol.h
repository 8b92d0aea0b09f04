#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlTextSymbol.h"
#include "TVxlSymbol.h"

// TEXTSYMBOL: how label text is drawn. Keeps the font name twice: plain for
// the drawing, escaped for writing.
class CVxlTextSymbol : public TVxlSymbol<IVxlTextSymbol, VXL_IID_TEXTSYMBOL> {
  public:
    explicit CVxlTextSymbol(CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;

    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getBlockout() override { return &m_attrs[A_BLOCKOUT]; }
    CVxlAttrImpl* getGlowing() override { return &m_attrs[A_GLOWING]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getInterval() override { return &m_attrs[A_INTERVAL]; }
    CVxlAttrImpl* getPrintMode() override { return &m_attrs[A_PRINTMODE]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }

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
        A_PRINTMODE,
        // The font once more, escaped, for writing.
        A_FONT_ESCAPED,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
};
