#include "CVxlImageGeneralization.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlImageGeneralization::CVxlImageGeneralization(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_mode);
}

int CVxlImageGeneralization::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_mode.set(vxlAttribute(element, u"mode"), CVxlAttr::STRING, false);
    return VXL_SUCCESS;
}

void CVxlImageGeneralization::toString(COruUString& out, CFormatter*) {
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"IMAGEGENERALIZATION")
                                                : icu::UnicodeString(m_tagName));
    if (m_mode.isSet())
        vxlAppendAttr(out, u"mode", m_mode.getString(), true);
    else
        vxlAppendAttr(out, u"mode", icu::UnicodeString(u"true"), false);
    out.append(u" />\r\n");
}
