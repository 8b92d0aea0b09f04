#include "CVxlFeatureSize.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlFeatureSize::CVxlFeatureSize(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_height, m_width, m_dpi);
}

int CVxlFeatureSize::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_height.set(vxlAttribute(element, u"height"), CVxlAttr::INT, false);
    m_width.set(vxlAttribute(element, u"width"), CVxlAttr::INT, false);
    m_dpi.set(vxlAttribute(element, u"dpi"), CVxlAttr::INT, false);
    return VXL_SUCCESS;
}

void CVxlFeatureSize::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<FEATURESIZE");
    vxlAppendAttr(out, u"width", m_width, formatter, true);
    vxlAppendAttr(out, u"height", m_height, formatter, true);
    if (m_dpi.isSet())
        vxlAppendAttr(out, u"dpi", m_dpi, formatter, true);
    out.append(u"/>\r\n");
}
