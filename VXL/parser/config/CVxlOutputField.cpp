/*
 * Reads an OUTPUTFIELD with its alias and name and writes it back. read puts the prefix given at
 * construction before the name, so getName and toString both give the qualified name.
 */
#include "CVxlOutputField.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kOutputFieldAttrs[] = {
    {u"alias", CVxlAttr::STRING, VXL_OUTPUTFIELD_ALIASNOTFOUND},
    {u"name", CVxlAttr::STRING, VXL_OUTPUTFIELD_NAMENOTFOUND},
};
static_assert(std::size(kOutputFieldAttrs) == CVxlOutputField::A_COUNT, "one row per attribute");

// Written name first, then alias, while the table above has alias first; the enum values tie each
// entry to its row, so the two orders are independent.
const VxlAttrOut kOutputFieldWritten[] = {
    {CVxlOutputField::A_NAME, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlOutputField::A_ALIAS, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlOutputField::CVxlOutputField(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlOutputField::CVxlOutputField(COruUString& prefix, CContext* parent) : CVxlOutputField(parent) {
    m_prefix = prefix;
}

int CVxlOutputField::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kOutputFieldAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    // Comes after the status check, when the required name is known to be there. The alias is left
    // as it was read.
    if (!m_prefix.isEmpty())
        m_attrs[A_NAME].addPrefix(m_prefix);
    return VXL_SUCCESS;
}

void CVxlOutputField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUTFIELD");
    vxlWriteAttrTable(out, kOutputFieldAttrs, kOutputFieldWritten, std::size(kOutputFieldWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
