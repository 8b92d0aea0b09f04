#include "CVxlSimpleLineSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSimpleLineSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING},         {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE}, {u"antialiasing", CVxlAttr::BOOL},
    {u"width", CVxlAttr::INT},           {u"overlap", CVxlAttr::BOOL},
    {u"captype", CVxlAttr::STRING},      {u"jointype", CVxlAttr::STRING},
};
static_assert(std::size(kSimpleLineSymbolAttrs) == CVxlSimpleLineSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSimpleLineSymbolWritten[] = {
    {CVxlSimpleLineSymbol::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimpleLineSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_WIDTH, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_TYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_CAPTYPE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleLineSymbol::A_JOINTYPE, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlSimpleLineSymbol::CVxlSimpleLineSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlSimpleLineSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kSimpleLineSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlSimpleLineSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SIMPLELINESYMBOL");
    vxlWriteAttrTable(out, kSimpleLineSymbolAttrs, kSimpleLineSymbolWritten,
                      std::size(kSimpleLineSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
