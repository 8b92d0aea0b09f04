#include "CVxlSimpleLabelRenderer.h"

#include "IVxlSymbol.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

CVxlSimpleLabelRenderer::CVxlSimpleLabelRenderer(COruUString& prefix, CContext* parent)
    : TVxlLabelRenderer(prefix, parent) {
    initAttributes(m_field);
}

CVxlSimpleLabelRenderer::~CVxlSimpleLabelRenderer() {
    oruRelease(m_pSymbol);
}

int CVxlSimpleLabelRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_field.set(vxlAttribute(element, u"field"), CVxlAttr::STRING, false);
    if (!m_field.isSet())
        return VXL_SIMPLELABELRENDERER_FIELDNOTFOUND;
    if (!m_prefix.isEmpty())
        m_field.addPrefix(m_prefix);
    readPlacement(element);
    return vxlReadEntrySymbol(element, VXL_SIMPLELABELRENDERER_SYMBOLNOTFOUND, m_pSymbol, m_prefix,
                              context());
}

void CVxlSimpleLabelRenderer::removePrefix() {
    m_field.removePrefix();
    if (m_pSymbol)
        m_pSymbol->removePrefix();
}

void CVxlSimpleLabelRenderer::toString2(COruUString& out, double, int flag, CFormatter* formatter) {
    out.append(u"<SIMPLELABELRENDERER");
    vxlAppendAttr(out, u"field", m_field.getString(), true);
    writePlacement(out, formatter);
    out.append(u">\r\n");
    if (m_pSymbol)
        m_pSymbol->toString2(out, flag, formatter);
    out.append(u"</SIMPLELABELRENDERER>\r\n");
}

IVxlSymbol* CVxlSimpleLabelRenderer::getSymbol() {
    return oruWithRef(m_pSymbol);
}
