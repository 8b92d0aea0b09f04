/*
 * Reads and writes a densify element with its one required attribute, the tolerance, under the tag
 * name it was read with.
 */
#include "CVxlDensify.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kDensifyAttrs[] = {
    {u"tolerance", CVxlAttr::DOUBLE, VXL_DENSIFY_TOLERANCENOTFOUND}};
static_assert(std::size(kDensifyAttrs) == CVxlDensify::A_COUNT, "one row per attribute");

const VxlAttrOut kDensifyWritten[] = {{CVxlDensify::A_TOLERANCE, VXL_WRITE_NUMBER_ALWAYS}};

} // namespace

CVxlDensify::CVxlDensify(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlDensify::read(xercesc::DOMElement* element) {
    const int status = vxlReadAttrTable(element, kDensifyAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    // Stored only after the tolerance was read, so a failed read does not change the tag name.
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlDensify::toString(COruUString& out, CFormatter* formatter) {
    // An object read from FILTERDENSIFY keeps that name in the output; one without a tag name is
    // written as DENSIFY.
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"DENSIFY") : m_tagName);
    vxlWriteAttrTable(out, kDensifyAttrs, kDensifyWritten, std::size(kDensifyWritten), m_attrs,
                      formatter, 1);
    out.append(u" />\r\n");
}
