#include "CVxlHashLineSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kHashLineSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING},         {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE}, {u"antialiasing", CVxlAttr::BOOL},
    {u"width", CVxlAttr::INT},           {u"overlap", CVxlAttr::BOOL},
    {u"interval", CVxlAttr::INT},        {u"linethickness", CVxlAttr::INT},
    {u"tickthickness", CVxlAttr::INT},
};
static_assert(std::size(kHashLineSymbolAttrs) == CVxlHashLineSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kHashLineSymbolWritten[] = {
    {CVxlHashLineSymbol::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlHashLineSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_WIDTH, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_TYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_INTERVAL, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_LINETHICKNESS, VXL_WRITE_TEXT, nullptr},
    {CVxlHashLineSymbol::A_TICKTHICKNESS, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlHashLineSymbol::CVxlHashLineSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlHashLineSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kHashLineSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlHashLineSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<HASHLINESYMBOL");
    vxlWriteAttrTable(out, kHashLineSymbolAttrs, kHashLineSymbolWritten,
                      std::size(kHashLineSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
