#include "CVxlRasterShieldSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kRasterShieldSymbolAttrs[] = {
    {u"url", CVxlAttr::STRING},        {u"image", CVxlAttr::STRING},
    {u"shadow", CVxlAttr::COLOR},      {u"font", CVxlAttr::STRING},
    {u"fontsize", CVxlAttr::INT},      {u"fontstyle", CVxlAttr::STRING},
    {u"fontcolor", CVxlAttr::COLOR},   {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL}, {u"textposition", CVxlAttr::XY},
    {u"labelmode", CVxlAttr::STRING},  {u"printmode", CVxlAttr::STRING},
};
static_assert(std::size(kRasterShieldSymbolAttrs) == CVxlRasterShieldSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kRasterShieldSymbolWritten[] = {
    {CVxlRasterShieldSymbol::A_URL, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterShieldSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterShieldSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_IMAGE, VXL_WRITE_FILE, nullptr},
    {CVxlRasterShieldSymbol::A_FONT, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_TEXTPOSITION, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_LABELMODE, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterShieldSymbol::A_PRINTMODE, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlRasterShieldSymbol::CVxlRasterShieldSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlRasterShieldSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kRasterShieldSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterShieldSymbol::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlRasterShieldSymbol::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<RASTERSHIELDSYMBOL");
    vxlWriteAttrTable(out, kRasterShieldSymbolAttrs, kRasterShieldSymbolWritten,
                      std::size(kRasterShieldSymbolWritten), m_attrs, formatter, flag);
    out.append(u" />\r\n");
}
