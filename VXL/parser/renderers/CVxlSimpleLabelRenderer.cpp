/*
 * Reads a label field, its placement settings and one symbol, and writes them back as a
 * SIMPLELABELRENDERER element. The field name carries the prefix inside the object, and the symbol
 * is created with the same prefix, so removePrefix has to reach both. Placement is read and
 * written by the TVxlLabelRenderer base.
 */
#include "CVxlSimpleLabelRenderer.h"

#include <iterator>

#include "IVxlSymbol.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

namespace {

const VxlAttrSpec kSimpleLabelRendererAttrs[] = {
    {u"field", CVxlAttr::STRING, VXL_SIMPLELABELRENDERER_FIELDNOTFOUND},
};
static_assert(std::size(kSimpleLabelRendererAttrs) == CVxlSimpleLabelRenderer::A_COUNT,
              "one row per attribute");

const VxlAttrOut kSimpleLabelRendererWritten[] = {
    {CVxlSimpleLabelRenderer::A_FIELD, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlSimpleLabelRenderer::CVxlSimpleLabelRenderer(COruUString& prefix, CContext* parent)
    : TVxlLabelRenderer(prefix, parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlSimpleLabelRenderer::~CVxlSimpleLabelRenderer() {
    oruRelease(m_pSymbol);
}

int CVxlSimpleLabelRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kSimpleLabelRendererAttrs, m_attrs, 0, A_COUNT);
    // A missing `field` ends the read before placement and symbol are touched, so m_pSymbol keeps
    // its earlier value, null on a new object.
    if (status != VXL_SUCCESS)
        return status;
    // Has to follow the table read, which supplies the name that the prefix is added to.
    if (!m_prefix.isEmpty())
        m_attrs[A_FIELD].addPrefix(m_prefix);
    readPlacement(element);
    // The symbol decides the final result; readPlacement reports nothing that is checked here.
    return vxlReadEntrySymbol(element, VXL_SIMPLELABELRENDERER_SYMBOLNOTFOUND, m_pSymbol, m_prefix,
                              context());
}

void CVxlSimpleLabelRenderer::removePrefix() {
    m_attrs[A_FIELD].removePrefix();
    if (m_pSymbol)
        m_pSymbol->removePrefix();
}

void CVxlSimpleLabelRenderer::toString2(COruUString& out, double, int flag, CFormatter* formatter) {
    out.append(u"<SIMPLELABELRENDERER");
    vxlWriteAttrTable(out, kSimpleLabelRendererAttrs, kSimpleLabelRendererWritten,
                      std::size(kSimpleLabelRendererWritten), m_attrs, formatter, 1);
    // Placement is written as attributes, so it must come before the ">" that closes the start
    // tag.
    writePlacement(out, formatter);
    out.append(u">\r\n");
    // Without a symbol the element is still written, with its attributes and no content. The
    // resolution parameter is unnamed because it has no effect on this output.
    if (m_pSymbol)
        m_pSymbol->toString2(out, flag, formatter);
    out.append(u"</SIMPLELABELRENDERER>\r\n");
}

IVxlSymbol* CVxlSimpleLabelRenderer::getSymbol() {
    return oruWithRef(m_pSymbol);
}
