#include "CVxlScale.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlScale::CVxlScale(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_rf, m_x, m_y);
}

int CVxlScale::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_rf.set(vxlAttribute(element, u"rf"), CVxlAttr::DOUBLE, false);
    if (!m_rf.isSet())
        return VXL_SCALE_RFNOTFOUND;
    m_x.set(vxlAttribute(element, u"x"), CVxlAttr::DOUBLE, false);
    if (!m_x.isSet())
        return VXL_SCALE_XNOTFOUND;
    m_y.set(vxlAttribute(element, u"y"), CVxlAttr::DOUBLE, false);
    if (!m_y.isSet())
        return VXL_SCALE_YNOTFOUND;
    return VXL_SUCCESS;
}

void CVxlScale::toString(COruUString& out, CFormatter*) {
    // The texts as read (not re-formatted).
    out.append(u"<SCALE");
    vxlAppendAttr(out, u"rf", m_rf.getString(), true);
    vxlAppendAttr(out, u"x", m_x.getString(), true);
    vxlAppendAttr(out, u"y", m_y.getString(), true);
    out.append(u" />\r\n");
}
