#include "CVxlZip.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlZip::CVxlZip(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_url, m_path);
}

int CVxlZip::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_url.set(vxlAttribute(element, u"url"), CVxlAttr::STRING, false);
    if (!m_url.isSet())
        return VXL_ZIP_URLNOTFOUND;
    m_path.set(vxlAttribute(element, u"path"), CVxlAttr::STRING, false);
    if (!m_path.isSet())
        return VXL_ZIP_PATHNOTFOUND;
    return VXL_SUCCESS;
}

void CVxlZip::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ZIP ");
    if (m_url.isSet())
        vxlAppendAttrThenBlank(out, u"url", m_url.toString(formatter), true);
    if (m_path.isSet())
        vxlAppendAttrThenBlank(out, u"path", m_path.toString(formatter), true);
    out.append(u"/>\r\n");
}
