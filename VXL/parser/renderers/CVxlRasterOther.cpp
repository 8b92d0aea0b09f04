/*
 * Reads the colour, transparency and label for the remaining cell values and writes them back as a
 * self-closing RASTER_OTHER element. One table describes how attributes are read, the other which
 * are written and in what form.
 */
#include "CVxlRasterOther.h"

#include <iterator>

#include "TVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

// No row carries an error code, which is why read can ignore the table's status and report
// success.
const VxlAttrSpec kRasterOtherAttrs[] = {
    {u"color", CVxlAttr::COLOR},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kRasterOtherAttrs) == CVxlRasterOther::A_COUNT, "one row per attribute");

// Each entry picks its attribute by enum index, so the order here sets only the output order.
const VxlAttrOut kRasterOtherWritten[] = {
    {CVxlRasterOther::A_COLOR, VXL_WRITE_TEXT, nullptr},
    {CVxlRasterOther::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlRasterOther::A_LABEL, VXL_WRITE_TEXT, nullptr},
};

} // namespace

CVxlRasterOther::CVxlRasterOther(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlRasterOther::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kRasterOtherAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlRasterOther::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<RASTER_OTHER");
    vxlWriteAttrTable(out, kRasterOtherAttrs, kRasterOtherWritten, std::size(kRasterOtherWritten),
                      m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
