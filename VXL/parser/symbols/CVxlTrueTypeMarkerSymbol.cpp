#include "CVxlTrueTypeMarkerSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kTrueTypeMarkerSymbolAttrs[] = {
    {u"character", CVxlAttr::INT},
    {u"characterfield", CVxlAttr::STRING},
    {u"font", CVxlAttr::STRING},
    {u"fontcolor", CVxlAttr::COLOR},
    {u"outline", CVxlAttr::COLOR},
    {u"blockout", CVxlAttr::COLOR},
    {u"glowing", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"shadow", CVxlAttr::COLOR},
    {u"fontstyle", CVxlAttr::STRING},
    {u"fontsize", CVxlAttr::INT},
    {u"angle", CVxlAttr::DOUBLE},
    {u"anglefield", CVxlAttr::STRING},
    {u"overlap", CVxlAttr::BOOL},
    {u"usecentroid", CVxlAttr::BOOL},
    {u"rotatemethod", CVxlAttr::STRING},
    {u"hotspot", CVxlAttr::XY},
    // The font once more, escaped, for writing.
    {u"font", CVxlAttr::STRING, 0, true},
};
static_assert(std::size(kTrueTypeMarkerSymbolAttrs) == CVxlTrueTypeMarkerSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kTrueTypeMarkerSymbolWritten[] = {
    {CVxlTrueTypeMarkerSymbol::A_CHARACTER, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_CHARACTERFIELD, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_GLOWING, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_BLOCKOUT, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_FONT_ESCAPED, VXL_WRITE_ESCAPED, u"font"},
    {CVxlTrueTypeMarkerSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_ANGLE, VXL_WRITE_NUMBER, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_ANGLEFIELD, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_USECENTROID, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_ROTATEMETHOD, VXL_WRITE_TEXT, nullptr},
    {CVxlTrueTypeMarkerSymbol::A_HOTSPOT, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlTrueTypeMarkerSymbol::CVxlTrueTypeMarkerSymbol(COruUString& prefix, CContext* parent)
    : TVxlSymbol(parent), m_prefix(prefix) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlTrueTypeMarkerSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kTrueTypeMarkerSymbolAttrs, m_attrs, A_CHARACTER, A_FONT);
    if (!m_attrs[A_CHARACTER].isSet() && !m_attrs[A_CHARACTERFIELD].isSet())
        return VXL_TRUETYPEMARKERSYMBOL_CHARACTERNOTFOUND;
    vxlReadAttrTable(element, kTrueTypeMarkerSymbolAttrs, m_attrs, A_FONT, A_COUNT);
    if (!m_prefix.isEmpty()) {
        m_attrs[A_CHARACTERFIELD].addPrefix(m_prefix);
        m_attrs[A_ANGLEFIELD].addPrefix(m_prefix);
    }
    return VXL_SUCCESS;
}

void CVxlTrueTypeMarkerSymbol::removePrefix() {
    m_attrs[A_CHARACTERFIELD].removePrefix();
    m_attrs[A_ANGLEFIELD].removePrefix();
}

void CVxlTrueTypeMarkerSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<TRUETYPEMARKERSYMBOL");
    vxlWriteAttrTable(out, kTrueTypeMarkerSymbolAttrs, kTrueTypeMarkerSymbolWritten,
                      std::size(kTrueTypeMarkerSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
