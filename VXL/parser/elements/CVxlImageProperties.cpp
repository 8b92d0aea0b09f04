#include "CVxlImageProperties.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {
// Neither attribute given; the status has no name of its own.
const int kImagePropertiesEmpty = 135;
} // namespace

CVxlImageProperties::CVxlImageProperties(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_transColor, m_transparency);
}

int CVxlImageProperties::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_transColor.set(vxlAttribute(element, u"transcolor"), CVxlAttr::COLOR, false);
    m_transparency.set(vxlAttribute(element, u"transparency"), CVxlAttr::DOUBLE, false);
    if (!m_transColor.isSet() && !m_transparency.isSet())
        return kImagePropertiesEmpty;
    return VXL_SUCCESS;
}

void CVxlImageProperties::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<IMAGEPROPERTIES ");
    if (m_transColor.isSet())
        vxlAppendAttrThenBlank(out, u"transcolor", m_transColor.toString(formatter), true);
    if (m_transparency.isSet())
        vxlAppendAttrThenBlank(out, u"transparency", m_transparency.toString(formatter), true);
    out.append(u"/>\r\n");
}
