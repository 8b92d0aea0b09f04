#include "CVxlRasterFillSymbol.h"

#include <iterator>

#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kRasterFillSymbolAttrs[] = {
    {u"url", CVxlAttr::STRING},        {u"image", CVxlAttr::STRING},
    {u"antialiasing", CVxlAttr::BOOL}, {u"transparency", CVxlAttr::DOUBLE},
    {u"overlap", CVxlAttr::BOOL},
};
static_assert(std::size(kRasterFillSymbolAttrs) == CVxlRasterFillSymbol::A_COUNT,
              "one row per attribute");

const VxlAttrOut kRasterFillSymbolWritten[] = {
    {CVxlRasterFillSymbol::A_URL, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterFillSymbol::A_IMAGE, VXL_WRITE_FILE, nullptr},
    {CVxlRasterFillSymbol::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterFillSymbol::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterFillSymbol::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
};

} // namespace
CVxlRasterFillSymbol::CVxlRasterFillSymbol(CContext* parent) : TVxlSymbol(parent) {
    initAttributeArray(m_attrs, A_COUNT);
}

int CVxlRasterFillSymbol::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kRasterFillSymbolAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterFillSymbol::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlRasterFillSymbol::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<RASTERFILLSYMBOL");
    vxlWriteAttrTable(out, kRasterFillSymbolAttrs, kRasterFillSymbolWritten,
                      std::size(kRasterFillSymbolWritten), m_attrs, formatter, flag);
    out.append(u" />\r\n");
}
