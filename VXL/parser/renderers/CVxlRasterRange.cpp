/*
 * Reads the bounds, colour, transparency, label and equality of a band of cell values and writes
 * them back as a self-closing RASTER_RANGE element. There is no symbol to read, so a missing bound
 * is the failure that the attribute table defines.
 */
#include "CVxlRasterRange.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

// The bounds are held as text, unlike the DOUBLE value of CVxlRasterExact. Here `equality` comes
// last, whereas CVxlRange has it third, so indexes of the two classes must not be mixed.
const VxlAttrSpec kRasterRangeAttrs[] = {
    {u"lower", CVxlAttr::STRING, VXL_RASTERRANGE_LOWERNOTFOUND},
    {u"upper", CVxlAttr::STRING, VXL_RASTERRANGE_UPPERNOTFOUND},
    {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING},
    {u"equality", CVxlAttr::STRING},
};
static_assert(std::size(kRasterRangeAttrs) == CVxlRasterRange::A_COUNT, "one row per attribute");

const VxlAttrOut kRasterRangeWritten[] = {
    {CVxlRasterRange::A_LOWER, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterRange::A_UPPER, VXL_WRITE_ALWAYS, nullptr},
    {CVxlRasterRange::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterRange::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterRange::A_LABEL, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterRange::A_EQUALITY, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterRange::CVxlRasterRange(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlRasterRange::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kRasterRangeAttrs, m_attrs, 0, A_COUNT);
}

void CVxlRasterRange::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_RANGE");
    vxlWriteAttrTable(out, kRasterRangeAttrs, kRasterRangeWritten, std::size(kRasterRangeWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
