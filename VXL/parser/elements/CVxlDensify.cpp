#include "CVxlDensify.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlDensify::CVxlDensify(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_tolerance);
}

int CVxlDensify::read(xercesc::DOMElement* element) {
    m_tolerance.set(vxlAttribute(element, u"tolerance"), CVxlAttr::DOUBLE, false);
    if (!m_tolerance.isSet())
        return VXL_DENSIFY_TOLERANCENOTFOUND;
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlDensify::toString(COruUString& out, CFormatter* formatter) {
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"DENSIFY") : m_tagName);
    vxlAppendAttr(out, u"tolerance", m_tolerance, formatter, true);
    out.append(u" />\r\n");
}
