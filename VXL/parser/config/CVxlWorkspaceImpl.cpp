#include "CVxlWorkspaceImpl.h"

#include <iterator>

#include <xercesc/dom/DOM.hpp>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Written back as received (see read), so there is no written order.
const VxlAttrSpec kWorkspaceAttrs[] = {
    {u"name", CVxlAttr::STRING},      {u"geoindexdir", CVxlAttr::STRING},
    {u"directory", CVxlAttr::STRING}, {u"file", CVxlAttr::STRING},
    {u"dataframe", CVxlAttr::STRING},
};
static_assert(std::size(kWorkspaceAttrs) == CVxlWorkspaceImpl::A_COUNT, "one row per attribute");

} // namespace

using namespace xercesc;

CVxlWorkspaceImpl::CVxlWorkspaceImpl(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
    initAttributes(m_nodeName, m_nodeString);
}

CVxlWorkspaceImpl::~CVxlWorkspaceImpl() {
    // The copied node belongs to the document; releasing it frees both.
    if (m_pDocument)
        m_pDocument->release();
}

int CVxlWorkspaceImpl::read(DOMElement* element) {
    if (!element)
        return VXL_WORKSPACE_NAMENOTFOUND;
    // Copying and writing walk the whole subtree: refuse one deeper than any
    // real workspace before it can exhaust the stack.
    if (vxlSubtreeTooDeep(element))
        return VXL_FAILURE;
    // A private deep copy in a document of our own: it outlives the request
    // document, which the parser discards at its next parse.
    if (!m_pDocument) {
        DOMImplementation* impl = element->getOwnerDocument()->getImplementation();
        m_pDocument = impl->createDocument();
        m_pNode = m_pDocument->importNode(element, true);
    }
    vxlTagName(element, m_tagName);

    // Every workspace but a map workspace names itself; an empty name counts
    // as given.
    if (!element->hasAttribute(reinterpret_cast<const XMLCh*>(u"name")) &&
        !m_tagName.isEqualTo(COruUString(u"VELMAPWORKSPACE")))
        return VXL_WORKSPACE_NAMENOTFOUND;
    vxlReadAttrTable(element, kWorkspaceAttrs, m_attrs, 0, A_COUNT);
    m_nodeName.set(m_tagName);
    if (isZEL() && !m_attrs[A_GEOINDEXDIR].isSet())
        m_attrs[A_GEOINDEXDIR].set(u"/tmp", CVxlAttr::STRING, false);

    // The text written back: every value escaped (text nodes too) and every
    // password, in any case of the attribute name, written empty. The copy
    // keeps the password for the host.
    COruUString text(u" ");
    toStringEscaped(text, element, u"password");
    m_nodeString.set(text);
    return VXL_SUCCESS;
}

bool CVxlWorkspaceImpl::isZEL() {
    return m_nodeName.getString().isEqualTo(COruUString(u"ZELWORKSPACE"));
}

void CVxlWorkspaceImpl::toString(COruUString& out, CFormatter*) {
    out.append(m_nodeString.getString()).append(u"\r\n");
}
