#include "CVxlValueMapRenderer.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "IVxlOther.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

CVxlValueMapRenderer::CVxlValueMapRenderer(COruUString& prefix, CContext* parent)
    : TVxlRenderer(prefix, parent), m_pExacts(new COruObjectList()),
      m_pRanges(new COruObjectList()) {
    initAttributes(m_lookupField);
}

CVxlValueMapRenderer::~CVxlValueMapRenderer() {
    oruRelease(m_pOther);
    oruRelease(m_pRanges);
    oruRelease(m_pExacts);
}

int CVxlValueMapRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_lookupField.set(vxlAttribute(element, u"lookupfield"), CVxlAttr::STRING, false);
    if (!m_lookupField.isSet())
        return VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND;
    if (!m_prefix.isEmpty())
        m_lookupField.addPrefix(m_prefix);
    return vxlReadValueMapEntries(element, m_prefix, context(), m_pExacts, m_pRanges, m_pOther);
}

void CVxlValueMapRenderer::removePrefix() {
    m_lookupField.removePrefix();
}

void CVxlValueMapRenderer::toString2(COruUString& out, double, int flag, CFormatter* formatter) {
    out.append(u"<VALUEMAPRENDERER");
    vxlAppendAttr(out, u"lookupfield", m_lookupField.getString(), true);
    out.append(u">\r\n");
    vxlWriteValueMapEntries(out, flag, formatter, m_pExacts, m_pRanges, m_pOther);
    out.append(u"</VALUEMAPRENDERER>\r\n");
}

COruObjectList* CVxlValueMapRenderer::getExacts() {
    return oruWithRef(m_pExacts);
}

COruObjectList* CVxlValueMapRenderer::getRanges() {
    return oruWithRef(m_pRanges);
}

IVxlOther* CVxlValueMapRenderer::getOther() {
    return oruWithRef(m_pOther);
}
