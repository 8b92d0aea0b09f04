/*
 * Reads a SCALE element into three double attributes and writes it back as a single empty tag. One
 * table gives the attribute names, types and status codes, and both read and toString work from
 * it, so a name is spelled only once for the two directions.
 */
#include "CVxlScale.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kScaleAttrs[] = {
    {u"rf", CVxlAttr::DOUBLE, VXL_SCALE_RFNOTFOUND},
    {u"x", CVxlAttr::DOUBLE, VXL_SCALE_XNOTFOUND},
    {u"y", CVxlAttr::DOUBLE, VXL_SCALE_YNOTFOUND},
};
// Catches a missing or extra row at build time, but not rows that are out of the order of Attr.
static_assert(std::size(kScaleAttrs) == CVxlScale::A_COUNT, "one row per attribute");

const VxlAttrOut kScaleWritten[] = {
    {CVxlScale::A_RF, VXL_WRITE_ALWAYS},
    {CVxlScale::A_X, VXL_WRITE_ALWAYS},
    {CVxlScale::A_Y, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlScale::CVxlScale(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlScale::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kScaleAttrs, m_attrs, 0, A_COUNT);
}

void CVxlScale::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SCALE");
    vxlWriteAttrTable(out, kScaleAttrs, kScaleWritten, std::size(kScaleWritten), m_attrs, formatter,
                      1);
    out.append(u" />\r\n");
}
