#include "CVxlCapabilities.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlCapabilities::CVxlCapabilities(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_disabledTypes, m_forbidden, m_returnGeometry);
}

int CVxlCapabilities::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_forbidden.set(vxlAttribute(element, u"forbidden"), CVxlAttr::STRING, false);
    m_disabledTypes.set(vxlAttribute(element, u"disabledtypes"), CVxlAttr::STRING, false);
    return VXL_SUCCESS;
}

void CVxlCapabilities::create(COruUString& forbidden, COruUString& disabledtypes) {
    m_tagName = u"CAPABILITIES";
    m_forbidden.set(forbidden);
    m_disabledTypes.set(disabledtypes);
}

void CVxlCapabilities::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<CAPABILITIES");
    if (m_forbidden.isSet())
        vxlAppendAttr(out, u"forbidden", m_forbidden, formatter, true);
    if (m_disabledTypes.isSet())
        vxlAppendAttr(out, u"disabledtypes", m_disabledTypes, formatter, true);
    if (m_returnGeometry.isSet())
        vxlAppendAttr(out, u"returngeometry", m_returnGeometry, formatter, true);
    out.append(u"/>\r\n");
}
