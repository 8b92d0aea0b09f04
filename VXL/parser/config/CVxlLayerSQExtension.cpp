/*
 * Reads an EXTENSION whose STOREDQUERIES child holds stored queries, and writes it back. read
 * checks the type, finds the container and turns each STOREDQUERY into a CVxlStoredQuery in
 * m_pQueries, handing on the prefix given at construction. fixShapeField and toString then work on
 * that list.
 */
#include "CVxlLayerSQExtension.h"

#include <iterator>

#include <xercesc/dom/DOM.hpp>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlStoredQuery.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kSQExtensionAttrs[] = {
    {u"type", CVxlAttr::STRING, VXL_EXTENSION_TYPENOTFOUND},
};
static_assert(std::size(kSQExtensionAttrs) == CVxlLayerSQExtension::A_COUNT,
              "one row per attribute");

} // namespace

CVxlLayerSQExtension::CVxlLayerSQExtension(CContext* parent)
    : TVxlObject(parent), m_pQueries(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

// Delegates first, so that the list and the attributes are set up in one place; the other
// constructor leaves m_prefix empty.
CVxlLayerSQExtension::CVxlLayerSQExtension(COruUString& prefix, CContext* parent)
    : CVxlLayerSQExtension(parent) {
    m_prefix = prefix;
}

CVxlLayerSQExtension::~CVxlLayerSQExtension() {
    oruRelease(m_pQueries);
}

int CVxlLayerSQExtension::read(xercesc::DOMElement* element) {
    const int typeStatus = vxlReadAttrTable(element, kSQExtensionAttrs, m_attrs, 0, A_COUNT);
    if (typeStatus != VXL_SUCCESS)
        return typeStatus;
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* container = nullptr;
    if (!findChild(element, "STOREDQUERIES", &container))
        return VXL_SQUERYEXT_STOREDQUERIESNOTFOUND;
    // Stored queries at any depth below the container, in document order.
    xercesc::DOMNodeList* found =
        container->getElementsByTagName(reinterpret_cast<const XMLCh*>(u"STOREDQUERY"));
    // The node list belongs to the DOM document and is not released here. An empty container and
    // one that holds only other elements give the same status.
    XMLSize_t count = found ? found->getLength() : 0;
    if (count == 0)
        return VXL_SQUERYEXT_NOONESTOREDQUERYFOUND;
    for (XMLSize_t i = 0; i < count; ++i) {
        // getElementsByTagName yields elements only, so the cast from DOMNode holds.
        auto* child = static_cast<xercesc::DOMElement*>(found->item(i));
        int status = vxlCreateAndRead<CVxlStoredQuery>(m_pQueries, VxlPlace::APPEND,
                                                       VxlFailed::DROP, child, m_prefix, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

COruObjectList* CVxlLayerSQExtension::getStoredQueries() {
    return oruWithRef(m_pQueries);
}

void CVxlLayerSQExtension::fixShapeField(COruUString& shapeField) {
    vxlForEach<CVxlStoredQuery>(m_pQueries,
                                [&](CVxlStoredQuery* o) { o->fixShapeField(shapeField); });
}

void CVxlLayerSQExtension::toString(COruUString& out, CFormatter* formatter) {
    // The type is written as fixed text, not from m_attrs, so its spelling in the input is not
    // kept.
    out.append(u"<EXTENSION type=\"StoredQuery\">\r\n<STOREDQUERIES>\r\n");
    vxlWriteObjects(m_pQueries, out, formatter);
    out.append(u"</STOREDQUERIES>\r\n</EXTENSION>\r\n");
}
