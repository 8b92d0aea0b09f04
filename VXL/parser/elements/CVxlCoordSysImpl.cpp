#include "CVxlCoordSysImpl.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlCoordSysImpl::CVxlCoordSysImpl(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_id, m_string, m_datumId, m_datumString, m_writtenString, m_writtenDatumString);
}

int CVxlCoordSysImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const UChar* text = vxlAttribute(element, u"string");
    m_string.set(text, CVxlAttr::STRING, false);
    m_writtenString.set(text, CVxlAttr::STRING, true);
    if (!m_string.isSet())
        m_id.set(vxlAttribute(element, u"id"), CVxlAttr::INT, false);
    const UChar* datum = vxlAttribute(element, u"datumtransformstring");
    m_datumString.set(datum, CVxlAttr::STRING, false);
    m_writtenDatumString.set(datum, CVxlAttr::STRING, true);
    if (!m_datumString.isSet())
        m_datumId.set(vxlAttribute(element, u"datumtransformid"), CVxlAttr::INT, false);
    if (!m_id.isSet() && !m_string.isSet() && !m_datumId.isSet() && !m_datumString.isSet())
        return VXL_COORDSYS_INCORRECT;
    return VXL_SUCCESS;
}

void CVxlCoordSysImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u'<').append(m_tagName.isEmpty() ? icu::UnicodeString(u"COORDSYS") : m_tagName);
    out.append(u' ');
    // Each attribute is followed by one blank; the texts were escaped on
    // reading, the ids are escaped here.
    auto put = [&](const char16_t* name, CVxlAttrImpl& attr, bool escape) {
        if (attr.isSet())
            vxlAppendAttrThenBlank(out, name, attr.toString(formatter), escape);
    };
    put(u"id", m_id, true);
    put(u"string", m_writtenString, false);
    put(u"datumtransformid", m_datumId, true);
    put(u"datumtransformstring", m_writtenDatumString, false);
    out.append(u"/>\r\n");
}
