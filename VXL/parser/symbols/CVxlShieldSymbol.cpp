#include "CVxlShieldSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kShieldSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING, VXL_SHIELDSYMBOL_TYPENOTFOUND},
    {u"shadow", CVxlAttr::COLOR},
    {u"font", CVxlAttr::STRING},
    {u"fontsize", CVxlAttr::INT},
    {u"fontstyle", CVxlAttr::STRING},
    {u"fontcolor", CVxlAttr::COLOR},
    {u"labelmode", CVxlAttr::STRING},
    {u"minsize", CVxlAttr::INT},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"bordercolor", CVxlAttr::COLOR},
    {u"topcolor", CVxlAttr::COLOR},
    {u"middlecolor", CVxlAttr::COLOR},
    {u"bottomcolor", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
};
static_assert(std::size(kShieldSymbolAttrs) == CVxlShieldSymbol::A_COUNT, "one row per attribute");

const VxlAttrOut kShieldSymbolWritten[] = {
    {CVxlShieldSymbol::A_TYPE, VXL_WRITE_ALWAYS, nullptr},
    {CVxlShieldSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_FONT, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_LABELMODE, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_MINSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_BORDERCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_TOPCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_MIDDLECOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_BOTTOMCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlShieldSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
};

} // namespace
CVxlShieldSymbol::CVxlShieldSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlShieldSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kShieldSymbolAttrs, m_attrs, 0, A_COUNT);
}

void CVxlShieldSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SHIELDSYMBOL");
    vxlWriteAttrTable(out, kShieldSymbolAttrs, kShieldSymbolWritten,
                      std::size(kShieldSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
