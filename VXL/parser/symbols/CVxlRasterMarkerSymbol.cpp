#include "CVxlRasterMarkerSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kRasterMarkerSymbolAttrs[] = {
    {u"url", CVxlAttr::STRING},        {u"image", CVxlAttr::STRING},
    {u"antialiasing", CVxlAttr::BOOL}, {u"transparency", CVxlAttr::DOUBLE},
    {u"overlap", CVxlAttr::BOOL},      {u"size", CVxlAttr::XY},
    {u"hotspot", CVxlAttr::XY},        {u"shadow", CVxlAttr::COLOR},
    {u"usecentroid", CVxlAttr::BOOL},
};
static_assert(std::size(kRasterMarkerSymbolAttrs) == CVxlRasterMarkerSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kRasterMarkerSymbolWritten[] = {
    {CVxlRasterMarkerSymbol::A_URL, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterMarkerSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterMarkerSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterMarkerSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterMarkerSymbol::A_IMAGE, VXL_WRITE_FILE, nullptr},
    {CVxlRasterMarkerSymbol::A_SIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterMarkerSymbol::A_HOTSPOT, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterMarkerSymbol::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterMarkerSymbol::A_USECENTROID, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlRasterMarkerSymbol::CVxlRasterMarkerSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlRasterMarkerSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kRasterMarkerSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterMarkerSymbol::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlRasterMarkerSymbol::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<RASTERMARKERSYMBOL");
    vxlWriteAttrTable(out, kRasterMarkerSymbolAttrs, kRasterMarkerSymbolWritten,
                      std::size(kRasterMarkerSymbolWritten), m_attrs, formatter, flag);
    out.append(u" />\r\n");
}
