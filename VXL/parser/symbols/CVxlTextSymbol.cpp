#include "CVxlTextSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kTextSymbolAttrs[] = {
    {u"fontcolor", CVxlAttr::COLOR},
    {u"blockout", CVxlAttr::COLOR},
    {u"outline", CVxlAttr::COLOR},
    {u"glowing", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"shadow", CVxlAttr::COLOR},
    {u"font", CVxlAttr::STRING},
    {u"fontstyle", CVxlAttr::STRING},
    {u"interval", CVxlAttr::INT},
    {u"fontsize", CVxlAttr::INT},
    {u"printmode", CVxlAttr::STRING},
    // The font once more, escaped, for writing.
    {u"font", CVxlAttr::STRING, 0, true},
};
static_assert(std::size(kTextSymbolAttrs) == CVxlTextSymbol::A_COUNT, "one row per attribute");

const VxlAttrOut kTextSymbolWritten[] = {
    {CVxlTextSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlTextSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_GLOWING, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_BLOCKOUT, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_FONT_ESCAPED, VXL_WRITE_ESCAPED, u"font"},
    {CVxlTextSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_INTERVAL, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlTextSymbol::A_PRINTMODE, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlTextSymbol::CVxlTextSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlTextSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kTextSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlTextSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<TEXTSYMBOL");
    vxlWriteAttrTable(out, kTextSymbolAttrs, kTextSymbolWritten, std::size(kTextSymbolWritten),
                      m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
