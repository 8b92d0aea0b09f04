#include "CVxlGradientFillSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGradientFillSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING},       {u"startcolor", CVxlAttr::COLOR},
    {u"finishcolor", CVxlAttr::COLOR}, {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL}, {u"overlap", CVxlAttr::BOOL},
};
static_assert(std::size(kGradientFillSymbolAttrs) == CVxlGradientFillSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kGradientFillSymbolWritten[] = {
    {CVxlGradientFillSymbol::A_STARTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlGradientFillSymbol::A_FINISHCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlGradientFillSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlGradientFillSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlGradientFillSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlGradientFillSymbol::A_TYPE, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlGradientFillSymbol::CVxlGradientFillSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlGradientFillSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kGradientFillSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlGradientFillSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GRADIENTFILLSYMBOL");
    vxlWriteAttrTable(out, kGradientFillSymbolAttrs, kGradientFillSymbolWritten,
                      std::size(kGradientFillSymbolWritten), m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
