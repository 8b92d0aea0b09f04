/*
 * Reads the id and value of a GCTAG and writes them back through one shared attribute table. The
 * tag name is stored first, so it is kept even when the id turns out to be missing.
 */
#include "CVxlGCTag.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGCTagAttrs[] = {
    {u"id", CVxlAttr::STRING, VXL_GCTAG_IDNOTFOUND},
    {u"value", CVxlAttr::STRING},
};
static_assert(std::size(kGCTagAttrs) == CVxlGCTag::A_COUNT, "one row per attribute");

const VxlAttrOut kGCTagWritten[] = {
    {CVxlGCTag::A_ID, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlGCTag::A_VALUE, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlGCTag::CVxlGCTag(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlGCTag::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Reads all rows in one call; only the id row names a failure status, so a GCTAG without a
    // value is accepted.
    return vxlReadAttrTable(element, kGCTagAttrs, m_attrs, 0, A_COUNT);
}

void CVxlGCTag::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GCTAG");
    vxlWriteAttrTable(out, kGCTagAttrs, kGCTagWritten, std::size(kGCTagWritten), m_attrs, formatter,
                      1);
    out.append(u"/>\r\n");
}
