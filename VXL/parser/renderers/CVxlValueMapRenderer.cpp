/*
 * Reads and writes a renderer that classifies features by one lookup field. The constructor
 * creates empty lists for the EXACT and RANGE entries, read fills them along with the optional
 * OTHER, and toString2 writes them all between the start and end tags. The renderer holds one
 * reference to each list and to the OTHER, and the getters hand out further ones.
 */
#include "CVxlValueMapRenderer.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "IVxlOther.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"
#include "VxlValueMapEntries.h"

namespace {

const VxlAttrSpec kValueMapRendererAttrs[] = {
    {u"lookupfield", CVxlAttr::STRING, VXL_VALUEMAPRENDERER_LOOKUPFIELDNOTFOUND},
};
static_assert(std::size(kValueMapRendererAttrs) == CVxlValueMapRenderer::A_COUNT,
              "one row per attribute");

const VxlAttrOut kValueMapRendererWritten[] = {
    {CVxlValueMapRenderer::A_LOOKUPFIELD, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlValueMapRenderer::CVxlValueMapRenderer(COruUString& prefix, CContext* parent)
    : TVxlRenderer(prefix, parent), m_pExacts(new COruObjectList()),
      m_pRanges(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

// Gives up only the renderer's own references, so a list or entry that a caller still holds
// through a getter lives on.
CVxlValueMapRenderer::~CVxlValueMapRenderer() {
    oruRelease(m_pOther);
    oruRelease(m_pRanges);
    oruRelease(m_pExacts);
}

int CVxlValueMapRenderer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kValueMapRendererAttrs, m_attrs, 0, A_COUNT);
    // A failed attribute read ends here, before any entry is created, so both lists stay as they
    // were.
    if (status != VXL_SUCCESS)
        return status;
    if (!m_prefix.isEmpty())
        m_attrs[A_LOOKUPFIELD].addPrefix(m_prefix);
    // The status of the entries becomes the status of the whole renderer, so one failing entry
    // fails the read.
    return vxlReadValueMapEntries(element, m_prefix, context(), m_pExacts, m_pRanges, m_pOther);
}

void CVxlValueMapRenderer::removePrefix() {
    m_attrs[A_LOOKUPFIELD].removePrefix();
}

void CVxlValueMapRenderer::toString2(COruUString& out, double, int flag, CFormatter* formatter) {
    out.append(u"<VALUEMAPRENDERER");
    vxlWriteAttrTable(out, kValueMapRendererAttrs, kValueMapRendererWritten,
                      std::size(kValueMapRendererWritten), m_attrs, formatter, 1);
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
