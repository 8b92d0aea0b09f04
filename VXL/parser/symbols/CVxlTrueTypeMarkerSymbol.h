#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlTrueTypeMarkerSymbol.h"
#include "TVxlSymbol.h"

// TRUETYPEMARKERSYMBOL: a point drawn as one character of a font, fixed or
// taken from a field, optionally rotated. The field names take the prefix.
class CVxlTrueTypeMarkerSymbol
    : public TVxlSymbol<IVxlTrueTypeMarkerSymbol, VXL_IID_TRUETYPEMARKERSYMBOL> {
  public:
    CVxlTrueTypeMarkerSymbol(COruUString& prefix, CContext* parent);

    int read(xercesc::DOMElement* element);
    void toString(COruUString& out, CFormatter* formatter) override;
    void removePrefix() override;

    CVxlAttrImpl* getFont() override { return &m_attrs[A_FONT]; }
    CVxlAttrImpl* getFontColor() override { return &m_attrs[A_FONTCOLOR]; }
    CVxlAttrImpl* getOutline() override { return &m_attrs[A_OUTLINE]; }
    CVxlAttrImpl* getGlowing() override { return &m_attrs[A_GLOWING]; }
    CVxlAttrImpl* getBlockout() override { return &m_attrs[A_BLOCKOUT]; }
    CVxlAttrImpl* getTransparency() override { return &m_attrs[A_TRANSPARENCY]; }
    CVxlAttrImpl* getAntialiasing() override { return &m_attrs[A_ANTIALIASING]; }
    CVxlAttrImpl* getShadow() override { return &m_attrs[A_SHADOW]; }
    CVxlAttrImpl* getFontStyle() override { return &m_attrs[A_FONTSTYLE]; }
    CVxlAttrImpl* getFontSize() override { return &m_attrs[A_FONTSIZE]; }
    CVxlAttrImpl* getAngle() override { return &m_attrs[A_ANGLE]; }
    CVxlAttrImpl* getCharacter() override { return &m_attrs[A_CHARACTER]; }
    CVxlAttrImpl* getOverlap() override { return &m_attrs[A_OVERLAP]; }
    CVxlAttrImpl* getUseCentroid() override { return &m_attrs[A_USECENTROID]; }
    CVxlAttrImpl* getAngleField() override { return &m_attrs[A_ANGLEFIELD]; }
    CVxlAttrImpl* getCharacterField() override { return &m_attrs[A_CHARACTERFIELD]; }
    CVxlAttrImpl* getRotateMethod() override { return &m_attrs[A_ROTATEMETHOD]; }
    CVxlAttrImpl* getHotSpot() override { return &m_attrs[A_HOTSPOT]; }

    // Attributes in reading order.
    enum Attr {
        A_CHARACTER,
        A_CHARACTERFIELD,
        A_FONT,
        A_FONTCOLOR,
        A_OUTLINE,
        A_BLOCKOUT,
        A_GLOWING,
        A_TRANSPARENCY,
        A_ANTIALIASING,
        A_SHADOW,
        A_FONTSTYLE,
        A_FONTSIZE,
        A_ANGLE,
        A_ANGLEFIELD,
        A_OVERLAP,
        A_USECENTROID,
        A_ROTATEMETHOD,
        A_HOTSPOT,
        // The font once more, escaped, for writing.
        A_FONT_ESCAPED,
        A_COUNT
    };

  private:
    CVxlAttrImpl m_attrs[A_COUNT];
    COruUString m_prefix;
};
