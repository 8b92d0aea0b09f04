#include "CVxlCalloutMarkerSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kCalloutMarkerSymbolAttrs[] = {
    {u"fontcolor", CVxlAttr::COLOR},     {u"backcolor", CVxlAttr::COLOR},
    {u"boundarycolor", CVxlAttr::COLOR}, {u"transparency", CVxlAttr::DOUBLE},
    {u"shadow", CVxlAttr::COLOR},        {u"font", CVxlAttr::STRING},
    {u"fontstyle", CVxlAttr::STRING},    {u"interval", CVxlAttr::INT},
    {u"fontsize", CVxlAttr::INT},        {u"antialiasing", CVxlAttr::BOOL},
    {u"outline", CVxlAttr::COLOR},       {u"glowing", CVxlAttr::COLOR},
};
static_assert(std::size(kCalloutMarkerSymbolAttrs) == CVxlCalloutMarkerSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kCalloutMarkerSymbolWritten[] = {
    {CVxlCalloutMarkerSymbol::A_FONTCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlCalloutMarkerSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_BOUNDARYCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_GLOWING, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_BACKCOLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_FONT, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_FONTSTYLE, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_INTERVAL, VXL_WRITE_TEXT, nullptr},
    {CVxlCalloutMarkerSymbol::A_FONTSIZE, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlCalloutMarkerSymbol::CVxlCalloutMarkerSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlCalloutMarkerSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kCalloutMarkerSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlCalloutMarkerSymbol::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<CALLOUTMARKERSYMBOL");
    vxlWriteAttrTable(out, kCalloutMarkerSymbolAttrs, kCalloutMarkerSymbolWritten,
                      std::size(kCalloutMarkerSymbolWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
