#include "CVxlScreen.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlScreen::CVxlScreen(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_dpi);
}

int CVxlScreen::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_dpi.set(vxlAttribute(element, u"dpi"), CVxlAttr::INT, false);
    if (!m_dpi.isSet())
        return VXL_SCREEN_DPINOTFOUND;
    return VXL_SUCCESS;
}

void CVxlScreen::create(double dpi) {
    m_tagName = u"SCREEN";
    m_dpi.set(dpi);
}

void CVxlScreen::toString(COruUString& out, CFormatter*) {
    out.append(u"<SCREEN");
    // The stored text: as read, or as create printed it.
    if (m_dpi.isSet())
        vxlAppendAttr(out, u"dpi", m_dpi.getString(), true);
    out.append(u"/>\r\n");
}
