#include "CVxlWorkspaceImpl.h"

#include <xercesc/dom/DOM.hpp>

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

using namespace xercesc;

CVxlWorkspaceImpl::CVxlWorkspaceImpl(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name, m_geoIndexDir, m_directory, m_file, m_dataFrame, m_nodeName,
                   m_nodeString);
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

    if (element->hasAttribute(reinterpret_cast<const XMLCh*>(u"name"))) {
        m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    } else if (!m_tagName.isEqualTo(COruUString(u"VELMAPWORKSPACE"))) {
        return VXL_WORKSPACE_NAMENOTFOUND;
    }
    m_geoIndexDir.set(vxlAttribute(element, u"geoindexdir"), CVxlAttr::STRING, false);
    m_directory.set(vxlAttribute(element, u"directory"), CVxlAttr::STRING, false);
    m_file.set(vxlAttribute(element, u"file"), CVxlAttr::STRING, false);
    m_dataFrame.set(vxlAttribute(element, u"dataframe"), CVxlAttr::STRING, false);
    m_nodeName.set(m_tagName);
    if (isZEL() && !m_geoIndexDir.isSet())
        m_geoIndexDir.set(u"/tmp", CVxlAttr::STRING, false);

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
