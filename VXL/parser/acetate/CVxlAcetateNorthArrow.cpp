/*
 * Reads and writes the NORTHARROW drawable from tables instead of code for each attribute. The
 * rows of kAcetateNorthArrowAttrs line up by position with the Attr enum and m_attrs, and the two
 * output tables refer to them by enum value. read fills the attributes and then the point;
 * toString writes the type, the point and the remaining attributes.
 */
#include "CVxlAcetateNorthArrow.h"

#include <iterator>

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "TVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

// Row order is the enum order: row 3, `angle`, belongs to A_ANGLE, which is 3. Only `type` carries
// a status code for being absent.
const VxlAttrSpec kAcetateNorthArrowAttrs[] = {
    {u"type", CVxlAttr::INT, VXL_ACETATE_NORTHARROW_TYPENOTFOUND},
    {u"shadow", CVxlAttr::COLOR},
    {u"size", CVxlAttr::INT},
    {u"angle", CVxlAttr::DOUBLE},
    {u"transparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"outline", CVxlAttr::COLOR},
    {u"overlap", CVxlAttr::BOOL},
};
// Catches a missing or surplus row, but not two swapped rows, which would compile and mix up the
// attributes.
static_assert(std::size(kAcetateNorthArrowAttrs) == CVxlAcetateNorthArrow::A_COUNT,
              "one row per attribute");

// After type and coords.
const VxlAttrOut kAcetateNorthArrowWritten[] = {
    {CVxlAcetateNorthArrow::A_SHADOW, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_SIZE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_ANGLE, VXL_WRITE_NUMBER, nullptr},
    {CVxlAcetateNorthArrow::A_TRANSPARENCY, VXL_WRITE_NUMBER, nullptr},
    {CVxlAcetateNorthArrow::A_ANTIALIASING, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_OUTLINE, VXL_WRITE_TEXT, nullptr},
    {CVxlAcetateNorthArrow::A_OVERLAP, VXL_WRITE_TEXT, nullptr},
};
// A table of its own, so that the point can be written between the type and the other attributes.
const VxlAttrOut kType[] = {{CVxlAcetateNorthArrow::A_TYPE, VXL_WRITE_TEXT, nullptr}};

} // namespace

CVxlAcetateNorthArrow::CVxlAcetateNorthArrow(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlAcetateNorthArrow::~CVxlAcetateNorthArrow() {
    oruRelease(m_pPoint);
}

int CVxlAcetateNorthArrow::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kAcetateNorthArrowAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    // An attribute failure returns before this, leaving an earlier point alone. From here on the
    // old point is gone, and if no new one is found the member is null and the read fails.
    oruRelease(m_pPoint);
    m_pPoint = vxlReadAcetatePoint(element, context());
    return m_pPoint ? VXL_SUCCESS : VXL_ACETATE_NORTHARROW_COORDNOTFOUND;
}

void CVxlAcetateNorthArrow::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<NORTHARROW");
    vxlWriteAttrTable(out, kAcetateNorthArrowAttrs, kType, 1, m_attrs, formatter, 1);
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    vxlWriteAttrTable(out, kAcetateNorthArrowAttrs, kAcetateNorthArrowWritten,
                      static_cast<int>(std::size(kAcetateNorthArrowWritten)), m_attrs, formatter,
                      1);
    out.append(u" />\r\n");
}

IOruMultiPoint* CVxlAcetateNorthArrow::getPoint() {
    return oruWithRef(m_pPoint);
}
