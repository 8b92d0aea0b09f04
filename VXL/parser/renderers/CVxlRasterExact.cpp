/*
 * Reads the attributes of a single cell value entry and writes them back as a self-closing
 * RASTER_EXACT element. It handles no child elements, so the result of the attribute table is the
 * result of the whole read.
 */
#include "CVxlRasterExact.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

// Rows must stand in the order of CVxlRasterExact::Attr, which indexes m_attrs. The assertion
// below compares only the number of rows, so two swapped rows would still compile.
const VxlAttrSpec kRasterExactAttrs[] = {
    {u"value", CVxlAttr::DOUBLE, VXL_RASTEREXACT_VALUENOTFOUND},
    {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kRasterExactAttrs) == CVxlRasterExact::A_COUNT, "one row per attribute");

const VxlAttrOut kRasterExactWritten[] = {
    {CVxlRasterExact::A_VALUE, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterExact::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterExact::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterExact::A_LABEL, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterExact::CVxlRasterExact(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlRasterExact::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kRasterExactAttrs, m_attrs, 0, A_COUNT);
}

void CVxlRasterExact::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_EXACT");
    vxlWriteAttrTable(out, kRasterExactAttrs, kRasterExactWritten, std::size(kRasterExactWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
