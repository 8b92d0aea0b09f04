#include "CVxlGCTag.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlGCTag::CVxlGCTag(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id, m_value);
}

int CVxlGCTag::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    if (!m_id.isSet())
        return VXL_GCTAG_IDNOTFOUND;
    m_value.set(vxlAttribute(element, u"value"), CVxlAttr::STRING, false);
    return VXL_SUCCESS;
}

void CVxlGCTag::toString(COruUString& out, CFormatter* formatter) {
    // Both attributes always, the value empty when absent.
    out.append(u"<GCTAG");
    vxlAppendAttr(out, u"id", m_id, formatter, true);
    vxlAppendAttr(out, u"value", m_value, formatter, true);
    out.append(u"/>\r\n");
}
