#include "CVxlSimpleMarkerSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSimpleMarkerSymbolAttrs[] = {
    {u"type", CVxlAttr::STRING},         {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE}, {u"antialiasing", CVxlAttr::BOOL},
    {u"width", CVxlAttr::INT},           {u"shadow", CVxlAttr::COLOR},
    {u"overlap", CVxlAttr::BOOL},        {u"glowing", CVxlAttr::COLOR},
    {u"outline", CVxlAttr::COLOR},       {u"blockout", CVxlAttr::COLOR},
    {u"usecentroid", CVxlAttr::BOOL},
};
static_assert(std::size(kSimpleMarkerSymbolAttrs) == CVxlSimpleMarkerSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSimpleMarkerSymbolWritten[] = {
    {CVxlSimpleMarkerSymbol::A_TYPE, VXL_WRITE_ALWAYS, nullptr},
    {CVxlSimpleMarkerSymbol::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlSimpleMarkerSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_WIDTH, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_GLOWING, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_BLOCKOUT, VXL_WRITE_TEXT, nullptr},
    {CVxlSimpleMarkerSymbol::A_USECENTROID, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlSimpleMarkerSymbol::CVxlSimpleMarkerSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlSimpleMarkerSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kSimpleMarkerSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlSimpleMarkerSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SIMPLEMARKERSYMBOL");
    vxlWriteAttrTable(out, kSimpleMarkerSymbolAttrs, kSimpleMarkerSymbolWritten,
                      std::size(kSimpleMarkerSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
