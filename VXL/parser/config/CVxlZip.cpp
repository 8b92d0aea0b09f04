/*
 * Reads the two attributes of a ZIP element through a table and writes them back as a self-closing
 * element.
 */
#include "CVxlZip.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kZipAttrs[] = {
    {u"url", CVxlAttr::STRING, VXL_ZIP_URLNOTFOUND},
    {u"path", CVxlAttr::STRING, VXL_ZIP_PATHNOTFOUND},
};
static_assert(std::size(kZipAttrs) == CVxlZip::A_COUNT, "one row per attribute");

const VxlAttrOut kZipWritten[] = {
    {CVxlZip::A_URL, VXL_WRITE_NUMBER},
    {CVxlZip::A_PATH, VXL_WRITE_NUMBER},
};

} // namespace

CVxlZip::CVxlZip(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlZip::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The table's status is the result of the whole read, as there are no children: an element
    // with a url but no path gives VXL_ZIP_PATHNOTFOUND.
    return vxlReadAttrTable(element, kZipAttrs, m_attrs, 0, A_COUNT);
}

void CVxlZip::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ZIP ");
    vxlWriteAttrTable(out, kZipAttrs, kZipWritten, std::size(kZipWritten), m_attrs, formatter, 1,
                      true);
    out.append(u"/>\r\n");
}
