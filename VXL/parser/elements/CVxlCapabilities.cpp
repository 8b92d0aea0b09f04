/*
 * Reads and writes a CAPABILITIES element, which can also be filled from two texts without any
 * element. The return-geometry setting has a row in the tables for writing but is left out when
 * reading.
 */
#include "CVxlCapabilities.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// The return-geometry setting is the service's, never read.
const VxlAttrSpec kCapabilitiesAttrs[] = {
    {u"forbidden", CVxlAttr::STRING},
    {u"disabledtypes", CVxlAttr::STRING},
    {u"returngeometry", CVxlAttr::STRING},
};
static_assert(std::size(kCapabilitiesAttrs) == CVxlCapabilities::A_COUNT, "one row per attribute");

const VxlAttrOut kCapabilitiesWritten[] = {
    {CVxlCapabilities::A_FORBIDDEN, VXL_WRITE_NUMBER},
    {CVxlCapabilities::A_DISABLEDTYPES, VXL_WRITE_NUMBER},
    {CVxlCapabilities::A_RETURNGEOMETRY, VXL_WRITE_NUMBER},
};

} // namespace

CVxlCapabilities::CVxlCapabilities(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlCapabilities::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The end index is not included: A_RETURNGEOMETRY is 2, so rows 0 and 1 are read and a
    // returngeometry in the element is ignored.
    return vxlReadAttrTable(element, kCapabilitiesAttrs, m_attrs, 0, A_RETURNGEOMETRY);
}

void CVxlCapabilities::create(COruUString& forbidden, COruUString& disabledtypes) {
    // No element supplies a tag name on this path, so it is set by hand.
    m_tagName = u"CAPABILITIES";
    m_attrs[A_FORBIDDEN].set(forbidden);
    m_attrs[A_DISABLEDTYPES].set(disabledtypes);
}

void CVxlCapabilities::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<CAPABILITIES");
    vxlWriteAttrTable(out, kCapabilitiesAttrs, kCapabilitiesWritten,
                      std::size(kCapabilitiesWritten), m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
