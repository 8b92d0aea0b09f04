/*
 * Reads and writes a label renderer that picks its symbol through classification entries. read
 * takes the two field names first, then the optional placement attributes kept by the base class,
 * and last the entries, which fill the two lists and the OTHER pointer. toString2 writes the same
 * parts back in that order. The entry work itself is shared with the other value-map renderer
 * through vxlReadValueMapEntries and vxlWriteValueMapEntries.
 */
#include "CVxlValueMapLabelRenderer.h"

#include <iterator>

#include "COruObjectList.h"
#include "IVxlOther.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

namespace {

const VxlAttrSpec kValueMapLabelRendererAttrs[] = {
    {u"lookupfield", CVxlAttr::STRING, VXL_VALUEMAPLABELRENDERER_LOOKUPFIELDNOTFOUND},
    {u"labelfield", CVxlAttr::STRING, VXL_VALUEMAPLABELRENDERER_LABELFIELDNOTFOUND},
};
// The attribute array is indexed by Attr, so a new enumerator without its row stops the build
// here.
static_assert(std::size(kValueMapLabelRendererAttrs) == CVxlValueMapLabelRenderer::A_COUNT,
              "one row per attribute");

const VxlAttrOut kValueMapLabelRendererWritten[] = {
    {CVxlValueMapLabelRenderer::A_LOOKUPFIELD, VXL_WRITE_ALWAYS},
    {CVxlValueMapLabelRenderer::A_LABELFIELD, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlValueMapLabelRenderer::CVxlValueMapLabelRenderer(COruUString& prefix, CContext* parent)
    : TVxlLabelRenderer(prefix, parent), m_pExacts(new COruObjectList()),
      m_pRanges(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlValueMapLabelRenderer::~CVxlValueMapLabelRenderer() {
    oruRelease(m_pOther);
    oruRelease(m_pRanges);
    oruRelease(m_pExacts);
}

int CVxlValueMapLabelRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kValueMapLabelRendererAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    // Follows the table read, since the prefix goes onto the names just read; the entries get
    // m_prefix separately below.
    if (!m_prefix.isEmpty()) {
        m_attrs[A_LOOKUPFIELD].addPrefix(m_prefix);
        m_attrs[A_LABELFIELD].addPrefix(m_prefix);
    }
    readPlacement(element);
    return vxlReadValueMapEntries(element, m_prefix, context(), m_pExacts, m_pRanges, m_pOther);
}

void CVxlValueMapLabelRenderer::removePrefix() {
    m_attrs[A_LOOKUPFIELD].removePrefix();
    m_attrs[A_LABELFIELD].removePrefix();
}

void CVxlValueMapLabelRenderer::toString2(COruUString& out, double, int flag,
                                          CFormatter* formatter) {
    out.append(u"<VALUEMAPLABELRENDERER");
    vxlWriteAttrTable(out, kValueMapLabelRendererAttrs, kValueMapLabelRendererWritten,
                      std::size(kValueMapLabelRendererWritten), m_attrs, formatter, 1);
    // Must come before the closing bracket is appended, because placement is written as attributes
    // of the start tag.
    writePlacement(out, formatter);
    out.append(u">\r\n");
    vxlWriteValueMapEntries(out, flag, formatter, m_pExacts, m_pRanges, m_pOther);
    out.append(u"</VALUEMAPLABELRENDERER>\r\n");
}

// The caller gets a reference of its own to release; the renderer keeps its own until the
// destructor.
COruObjectList* CVxlValueMapLabelRenderer::getExacts() {
    return oruWithRef(m_pExacts);
}

COruObjectList* CVxlValueMapLabelRenderer::getRanges() {
    return oruWithRef(m_pRanges);
}

IVxlOther* CVxlValueMapLabelRenderer::getOther() {
    return oruWithRef(m_pOther);
}
