#include "CVxlSimpleFillSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSimpleFillSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING},         {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE}, {u"antialiasing", CVxlAttr::BOOL},
    {u"overlap", CVxlAttr::BOOL},        {u"interval", CVxlAttr::INT},
};
static_assert(std::size(kSimpleFillSymbolAttrs) == CVxlSimpleFillSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSimpleFillSymbolWritten[] = {
    {CVxlSimpleFillSymbol::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleFillSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimpleFillSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleFillSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleFillSymbol::A_TYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleFillSymbol::A_INTERVAL, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlSimpleFillSymbol::CVxlSimpleFillSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlSimpleFillSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kSimpleFillSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlSimpleFillSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SIMPLEFILLSYMBOL");
    vxlWriteAttrTable(out, kSimpleFillSymbolAttrs, kSimpleFillSymbolWritten,
                      std::size(kSimpleFillSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
