/*
 * Reads, holds and writes a renderer with a single symbol: read builds it from the first child
 * element, and removePrefix, toString2 and getSymbol then work on that same member, which may
 * still be null.
 */
#include "CVxlSimpleRenderer.h"

#include "IVxlSymbol.h"
#include "VxlDom.h"
#include "VxlStatus.h"
#include "VxlSymbolFactory.h"

CVxlSimpleRenderer::CVxlSimpleRenderer(COruUString& prefix, CContext* parent)
    : TVxlRenderer(prefix, parent) {}

CVxlSimpleRenderer::~CVxlSimpleRenderer() {
    oruRelease(m_pSymbol);
}

int CVxlSimpleRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* child = nullptr;
    if (!element || !getFirstChild(element, &child) || !child)
        return VXL_SIMPLERENDERER_SYMBOLNOTFOUND;
    // Done only once a child is known to exist, so a read that finds none leaves an earlier symbol
    // in place.
    oruRelease(m_pSymbol);
    return createSymbol(child, m_pSymbol, m_prefix, context());
}

void CVxlSimpleRenderer::removePrefix() {
    if (m_pSymbol)
        m_pSymbol->removePrefix();
}

void CVxlSimpleRenderer::toString2(COruUString& out, double, int flag, CFormatter* formatter) {
    out.append(u"<SIMPLERENDERER>\r\n");
    if (m_pSymbol)
        m_pSymbol->toString2(out, flag, formatter);
    out.append(u"</SIMPLERENDERER>\r\n");
}

IVxlSymbol* CVxlSimpleRenderer::getSymbol() {
    return oruWithRef(m_pSymbol);
}
