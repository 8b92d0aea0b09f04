#include "CVxlDrawSeparateLayer.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlDrawSeparateLayer::CVxlDrawSeparateLayer(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id, m_width, m_height);
}

int CVxlDrawSeparateLayer::read(xercesc::DOMElement* element) {
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    if (!m_id.isSet())
        return VXL_SEPARATELAYER_IDNOTFOUND;
    m_width.set(vxlAttribute(element, u"width"), CVxlAttr::DOUBLE, false);
    if (!m_width.isSet())
        return VXL_SEPARATELAYER_WIDTHNOTFOUND;
    m_height.set(vxlAttribute(element, u"height"), CVxlAttr::DOUBLE, false);
    if (!m_height.isSet())
        return VXL_SEPARATELAYER_HEIGHTNOTFOUND;
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

void CVxlDrawSeparateLayer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SEPARATELAYER");
    vxlAppendAttr(out, u"id", m_id, formatter, true);
    vxlAppendAttr(out, u"width", m_width, formatter, true);
    vxlAppendAttr(out, u"height", m_height, formatter, true);
    out.append(u" />\r\n");
}
