#include "CVxlOutputField.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlOutputField::CVxlOutputField(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_alias);
}

CVxlOutputField::CVxlOutputField(COruUString& prefix, CContext* parent) : CVxlOutputField(parent) {
    m_prefix = prefix;
}

int CVxlOutputField::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_alias.set(vxlAttribute(element, u"alias"), CVxlAttr::STRING, false);
    if (!m_alias.isSet())
        return VXL_OUTPUTFIELD_ALIASNOTFOUND;
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    if (!m_name.isSet())
        return VXL_OUTPUTFIELD_NAMENOTFOUND;
    if (!m_prefix.isEmpty())
        m_name.addPrefix(m_prefix);
    return VXL_SUCCESS;
}

void CVxlOutputField::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<OUTPUTFIELD");
    vxlAppendAttr(out, u"name", m_name, formatter, true);
    vxlAppendAttr(out, u"alias", m_alias, formatter, true);
    out.append(u"/>\r\n");
}
