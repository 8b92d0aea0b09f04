#include "CVxlAcetateTextMarkerSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kAcetateTextMarkerSymbolAttrs[] = {
    {u"fontcolor", CVxlAttr::COLOR},     {u"blockout", CVxlAttr::COLOR},
    {u"outline", CVxlAttr::COLOR},       {u"glowing", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE}, {u"antialiasing", CVxlAttr::BOOL},
    {u"shadow", CVxlAttr::COLOR},        {u"font", CVxlAttr::STRING},
    {u"fontstyle", CVxlAttr::STRING},    {u"interval", CVxlAttr::INT},
    {u"fontsize", CVxlAttr::INT},        {u"overlap", CVxlAttr::BOOL},
    {u"printmode", CVxlAttr::STRING},    {u"halignment", CVxlAttr::STRING},
    {u"valignment", CVxlAttr::STRING},   {u"angle", CVxlAttr::DOUBLE},
};
static_assert(std::size(kAcetateTextMarkerSymbolAttrs) == CVxlAcetateTextMarkerSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kAcetateTextMarkerSymbolWritten[] = {
    {CVxlAcetateTextMarkerSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_BLOCKOUT, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_GLOWING, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_FONT, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_INTERVAL, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_PRINTMODE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_HALIGNMENT, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_VALIGNMENT, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateTextMarkerSymbol::A_ANGLE, VXL_WRITE_NUMBER, nullptr},
};

} // namespace

CVxlAcetateTextMarkerSymbol::CVxlAcetateTextMarkerSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlAcetateTextMarkerSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kAcetateTextMarkerSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlAcetateTextMarkerSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<TEXTMARKERSYMBOL");
    vxlWriteAttrTable(out, kAcetateTextMarkerSymbolAttrs, kAcetateTextMarkerSymbolWritten,
                      std::size(kAcetateTextMarkerSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
