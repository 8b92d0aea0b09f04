#include "CVxlRange.h"

#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlRange::CVxlRange(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {
    initAttributes(m_lower, m_upper, m_equality);
}

int CVxlRange::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_lower.set(vxlAttribute(element, u"lower"), CVxlAttr::STRING, false);
    if (!m_lower.isSet())
        return VXL_RANGE_LOWERNOTFOUND;
    m_upper.set(vxlAttribute(element, u"upper"), CVxlAttr::STRING, false);
    if (!m_upper.isSet())
        return VXL_RANGE_UPPERNOTFOUND;
    m_equality.set(vxlAttribute(element, u"equality"), CVxlAttr::STRING, false);
    m_label.set(vxlAttribute(element, u"label"), CVxlAttr::STRING, false);
    return readSymbol(element, VXL_RANGE_SYMBOLNOTFOUND);
}

void CVxlRange::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 0, formatter);
}

void CVxlRange::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<RANGE");
    vxlAppendAttr(out, u"lower", m_lower.getString(), true);
    vxlAppendAttr(out, u"upper", m_upper.getString(), true);
    if (m_equality.isSet())
        vxlAppendAttr(out, u"equality", m_equality.getString(), true);
    if (m_label.isSet())
        vxlAppendAttr(out, u"label", m_label.getString(), true);
    writeBody(out, flag, formatter, u"RANGE");
}
