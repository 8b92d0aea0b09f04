#include "CVxlImage.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlImage::CVxlImage(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_url, m_path, m_type, m_pixelCount);
}

int CVxlImage::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_url.set(vxlAttribute(element, u"url"), CVxlAttr::STRING, false);
    if (!m_url.isSet())
        return VXL_IMAGE_URLNOTFOUND;
    m_path.set(vxlAttribute(element, u"path"), CVxlAttr::STRING, false);
    if (!m_path.isSet())
        return VXL_IMAGE_PATHNOTFOUND;
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    m_pixelCount.set(vxlAttribute(element, u"pixelcount"), CVxlAttr::DOUBLE, false);
    return VXL_SUCCESS;
}

void CVxlImage::toString(COruUString& out, CFormatter*) {
    out.append(u"<IMAGE ");
    if (m_url.isSet())
        vxlAppendAttrThenBlank(out, u"url", m_url.getString(), true);
    if (m_path.isSet())
        vxlAppendAttrThenBlank(out, u"path", m_path.getString(), true);
    if (m_type.isSet())
        vxlAppendAttrThenBlank(out, u"type", m_type.getString(), true);
    // The pixel count as read, not re-formatted.
    if (m_pixelCount.isSet())
        vxlAppendAttrThenBlank(out, u"pixelcount", m_pixelCount.getString(), true);
    out.append(u"/>\r\n");
}
