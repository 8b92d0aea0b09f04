#include "CVxlLocale.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlLocale::CVxlLocale(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_language, m_country, m_variant);
}

int CVxlLocale::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_language.set(vxlAttribute(element, u"language"), CVxlAttr::STRING, false);
    if (!m_language.isSet())
        return VXL_LOCALE_LANGUAGENOTFOUND;
    m_country.set(vxlAttribute(element, u"country"), CVxlAttr::STRING, false);
    m_variant.set(vxlAttribute(element, u"variant"), CVxlAttr::STRING, false);
    return VXL_SUCCESS;
}

void CVxlLocale::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LOCALE");
    vxlAppendAttr(out, u"language", m_language, formatter, true);
    if (m_country.isSet())
        vxlAppendAttr(out, u"country", m_country, formatter, true);
    if (m_variant.isSet())
        vxlAppendAttr(out, u"variant", m_variant, formatter, true);
    out.append(u" />\r\n");
}
