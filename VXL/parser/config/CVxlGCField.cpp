#include "CVxlGCField.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlGCField::CVxlGCField(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id, m_name);
}

int CVxlGCField::read(xercesc::DOMElement* element) {
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    if (!m_id.isSet())
        return VXL_GCFIELD_IDNOTFOUND;
    vxlTagName(element, m_tagName);
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    if (!m_name.isSet())
        return VXL_GCFIELD_NAMENOTFOUND;
    return VXL_SUCCESS;
}

void CVxlGCField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GCFIELD ");
    vxlAppendAttrThenBlank(out, u"id", m_id.toString(formatter), true);
    vxlAppendAttrThenBlank(out, u"name", m_name.toString(formatter), true);
    out.append(u"/>\r\n");
}
