#include "CVxlValueMapLabelRenderer.h"

#include "COruObjectList.h"
#include "IVxlOther.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

CVxlValueMapLabelRenderer::CVxlValueMapLabelRenderer(COruUString& prefix, CContext* parent)
    : TVxlLabelRenderer(prefix, parent), m_pExacts(new COruObjectList()),
      m_pRanges(new COruObjectList()) {
    initAttributes(m_lookupField, m_labelField);
}

CVxlValueMapLabelRenderer::~CVxlValueMapLabelRenderer() {
    oruRelease(m_pOther);
    oruRelease(m_pRanges);
    oruRelease(m_pExacts);
}

int CVxlValueMapLabelRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_lookupField.set(vxlAttribute(element, u"lookupfield"), CVxlAttr::STRING, false);
    if (!m_lookupField.isSet())
        return VXL_VALUEMAPLABELRENDERER_LOOKUPFIELDNOTFOUND;
    m_labelField.set(vxlAttribute(element, u"labelfield"), CVxlAttr::STRING, false);
    if (!m_labelField.isSet())
        return VXL_VALUEMAPLABELRENDERER_LABELFIELDNOTFOUND;
    if (!m_prefix.isEmpty()) {
        m_lookupField.addPrefix(m_prefix);
        m_labelField.addPrefix(m_prefix);
    }
    readPlacement(element);
    return vxlReadValueMapEntries(element, m_prefix, context(), m_pExacts, m_pRanges, m_pOther);
}

void CVxlValueMapLabelRenderer::removePrefix() {
    m_lookupField.removePrefix();
    m_labelField.removePrefix();
}

void CVxlValueMapLabelRenderer::toString2(COruUString& out, double, int flag,
                                          CFormatter* formatter) {
    out.append(u"<VALUEMAPLABELRENDERER");
    vxlAppendAttr(out, u"lookupfield", m_lookupField.getString(), true);
    vxlAppendAttr(out, u"labelfield", m_labelField.getString(), true);
    writePlacement(out, formatter);
    out.append(u">\r\n");
    vxlWriteValueMapEntries(out, flag, formatter, m_pExacts, m_pRanges, m_pOther);
    out.append(u"</VALUEMAPLABELRENDERER>\r\n");
}

COruObjectList* CVxlValueMapLabelRenderer::getExacts() {
    return oruWithRef(m_pExacts);
}

COruObjectList* CVxlValueMapLabelRenderer::getRanges() {
    return oruWithRef(m_pRanges);
}

IVxlOther* CVxlValueMapLabelRenderer::getOther() {
    return oruWithRef(m_pOther);
}
