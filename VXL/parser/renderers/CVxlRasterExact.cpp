#include "CVxlRasterExact.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlSymbolAttr kRasterExactAttrs[] = {
    {u"value", CVxlAttr::DOUBLE},
    {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kRasterExactAttrs) == CVxlRasterExact::A_COUNT, "one row per attribute");

const VxlSymbolOut kRasterExactWritten[] = {
    {CVxlRasterExact::A_VALUE, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterExact::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterExact::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterExact::A_LABEL, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterExact::CVxlRasterExact(CContext* parent) : TVxlObject(parent) {
    vxlInitSymbolAttrs(context(), m_attrs, A_COUNT);
}

int CVxlRasterExact::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadSymbolAttrs(element, kRasterExactAttrs, m_attrs, A_VALUE, A_VALUE + 1);
    if (!m_attrs[A_VALUE].isSet())
        return VXL_RASTEREXACT_VALUENOTFOUND;
    vxlReadSymbolAttrs(element, kRasterExactAttrs, m_attrs, A_VALUE + 1, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterExact::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_EXACT");
    vxlWriteSymbolAttrs(out, kRasterExactAttrs, kRasterExactWritten, std::size(kRasterExactWritten),
                        m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
