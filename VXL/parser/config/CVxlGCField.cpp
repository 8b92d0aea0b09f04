/*
 * Reads the id and name of a GCFIELD in two steps and writes them back, with one attribute table
 * serving both directions. A read that fails keeps what the earlier step stored.
 */
#include "CVxlGCField.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGCFieldAttrs[] = {
    {u"id", CVxlAttr::STRING, VXL_GCFIELD_IDNOTFOUND},
    {u"name", CVxlAttr::STRING, VXL_GCFIELD_NAMENOTFOUND},
};
// This checks the number of rows only; their order has to be kept equal to the enum by hand.
static_assert(std::size(kGCFieldAttrs) == CVxlGCField::A_COUNT, "one row per attribute");

const VxlAttrOut kGCFieldWritten[] = {
    {CVxlGCField::A_ID, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlGCField::A_NAME, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlGCField::CVxlGCField(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlGCField::read(xercesc::DOMElement* element) {
    // The tag name is kept once the id is there.
    const int status = vxlReadAttrTable(element, kGCFieldAttrs, m_attrs, A_ID, A_NAME);
    // Without an id the read ends before the tag name and the name are taken.
    if (status != VXL_SUCCESS)
        return status;
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kGCFieldAttrs, m_attrs, A_NAME, A_COUNT);
}

void CVxlGCField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GCFIELD ");
    vxlWriteAttrTable(out, kGCFieldAttrs, kGCFieldWritten, std::size(kGCFieldWritten), m_attrs,
                      formatter, 1, true);
    out.append(u"/>\r\n");
}
