#include "CVxlRasterRange.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

const VxlSymbolAttr kRasterRangeAttrs[] = {
    {u"lower", CVxlAttr::STRING}, {u"upper", CVxlAttr::STRING},
    {u"color", CVxlAttr::COLOR},  {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING}, {u"equality", CVxlAttr::STRING},
};
static_assert(std::size(kRasterRangeAttrs) == CVxlRasterRange::A_COUNT, "one row per attribute");

const VxlSymbolOut kRasterRangeWritten[] = {
    {CVxlRasterRange::A_LOWER, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterRange::A_UPPER, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterRange::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterRange::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterRange::A_LABEL, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterRange::A_EQUALITY, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterRange::CVxlRasterRange(CContext* parent) : TVxlObject(parent) {
    vxlInitSymbolAttrs(context(), m_attrs, A_COUNT);
}

int CVxlRasterRange::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadSymbolAttrs(element, kRasterRangeAttrs, m_attrs, A_LOWER, A_LOWER + 1);
    if (!m_attrs[A_LOWER].isSet())
        return VXL_RASTERRANGE_LOWERNOTFOUND;
    vxlReadSymbolAttrs(element, kRasterRangeAttrs, m_attrs, A_UPPER, A_UPPER + 1);
    if (!m_attrs[A_UPPER].isSet())
        return VXL_RASTERRANGE_UPPERNOTFOUND;
    vxlReadSymbolAttrs(element, kRasterRangeAttrs, m_attrs, A_UPPER + 1, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterRange::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_RANGE");
    vxlWriteSymbolAttrs(out, kRasterRangeAttrs, kRasterRangeWritten, std::size(kRasterRangeWritten),
                        m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
