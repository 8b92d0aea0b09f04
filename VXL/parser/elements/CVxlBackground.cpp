#include "CVxlBackground.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlBackground::CVxlBackground(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_color, m_transColor);
}

int CVxlBackground::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_color.set(vxlAttribute(element, u"color"), CVxlAttr::COLOR, false);
    if (!m_color.isSet())
        return VXL_BACKGROUND_COLORNOTFOUND;
    m_transColor.set(vxlAttribute(element, u"transcolor"), CVxlAttr::COLOR, false);
    return VXL_SUCCESS;
}

void CVxlBackground::toString(COruUString& out, CFormatter*) {
    out.append(u"<BACKGROUND ");
    vxlAppendAttrThenBlank(out, u"color", m_color.getString(), true);
    if (m_transColor.isSet())
        vxlAppendAttrThenBlank(out, u"transcolor", m_transColor.getString(), true);
    out.append(u"/>\r\n");
}
