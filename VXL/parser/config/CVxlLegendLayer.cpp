#include "CVxlLegendLayer.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlLegendLayer::CVxlLegendLayer(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id);
}

int CVxlLegendLayer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_id.set(vxlAttribute(element, u"id"), CVxlAttr::STRING, false);
    return m_id.isSet() ? VXL_SUCCESS : VXL_LEGENDLAYER_IDNOTFOUND;
}

void CVxlLegendLayer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LAYER");
    vxlAppendAttr(out, u"id", m_id, formatter, true);
    out.append(u"/>\r\n");
}
