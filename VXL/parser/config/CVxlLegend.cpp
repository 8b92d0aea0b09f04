/*
 * Reads a LEGEND element into three forms: a DOM copy, typed attributes and an escaped text of the
 * whole element. The LAYER entries become a list of CVxlLegendLayer objects. toString uses only
 * the text, so changes made to the attributes or the layers after read do not show in the output.
 */
#include "CVxlLegend.h"

#include <iterator>

#include <xercesc/dom/DOM.hpp>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlLegendLayer.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

using namespace xercesc;

namespace {

// A row's position is its index in m_attrs: A_WIDTH is 2, so the width row must be the third. The
// assert below compares only the counts, so two swapped rows would still compile.
const VxlAttrSpec kLegendAttrs[] = {
    {u"title", CVxlAttr::STRING},
    {u"font", CVxlAttr::STRING},
    {u"width", CVxlAttr::INT},
    {u"height", CVxlAttr::INT},
    {u"autoextend", CVxlAttr::BOOL},
    {u"display", CVxlAttr::BOOL},
    {u"backgroundcolor", CVxlAttr::COLOR},
    {u"transcolor", CVxlAttr::COLOR},
    {u"cellspacing", CVxlAttr::INT},
    {u"reverseorder", CVxlAttr::BOOL},
    {u"cansplit", CVxlAttr::BOOL},
    {u"splittext", CVxlAttr::STRING},
    {u"columns", CVxlAttr::INT},
    {u"swatchwidth", CVxlAttr::INT},
    {u"swatchheight", CVxlAttr::INT},
    {u"titlefontsize", CVxlAttr::INT},
    {u"layerfontsize", CVxlAttr::INT},
    {u"valuefontsize", CVxlAttr::INT},
    {u"titlefontcolor", CVxlAttr::COLOR},
    {u"layerfontcolor", CVxlAttr::COLOR},
    {u"valuefontcolor", CVxlAttr::COLOR},
    {u"titlefontstyle", CVxlAttr::STRING},
    {u"layerfontstyle", CVxlAttr::STRING},
    {u"valuefontstyle", CVxlAttr::STRING},
    {u"antialiasing", CVxlAttr::BOOL},
};
static_assert(std::size(kLegendAttrs) == CVxlLegend::A_COUNT, "one row per attribute");

} // namespace

CVxlLegend::CVxlLegend(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
    initAttributes(m_nodeString);
}

CVxlLegend::~CVxlLegend() {
    oruRelease(m_pLayers);
    // Releasing the document also frees the imported copy, so m_pNode needs no release of its own.
    if (m_pDocument)
        m_pDocument->release();
}

int CVxlLegend::read(DOMElement* element) {
    if (!element)
        return VXL_FAILURE;
    // Copying and writing walk the whole subtree: refuse one deeper than any
    // real legend before it can exhaust the stack.
    if (vxlSubtreeTooDeep(element))
        return VXL_FAILURE;
    if (!m_pDocument) {
        m_pDocument = element->getOwnerDocument()->getImplementation()->createDocument();
        // A DOM node belongs to the document that made it, so the deep import gives a copy that
        // does not depend on the parser's document. The copy is owned by the new document but not
        // appended to its tree.
        m_pNode = m_pDocument->importNode(element, true);
    }
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kLegendAttrs, m_attrs, 0, A_COUNT);

    COruUString text(u" ");
    toStringEscaped(text, element, nullptr);
    m_nodeString.set(text);

    DOMElement* layers = nullptr;
    // A legend without LAYERS is valid and gets no list; a LAYERS without any LAYER gives an empty
    // one.
    if (!findChild(element, "LAYERS", &layers))
        return VXL_SUCCESS;
    if (!m_pLayers)
        m_pLayers = new COruObjectList();
    for (DOMElement* child = vxlFirstElement(layers); child; child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"LAYER"))
            continue;
        int status = vxlCreateAndRead<CVxlLegendLayer>(m_pLayers, VxlPlace::APPEND, VxlFailed::DROP,
                                                       child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

COruObjectList* CVxlLegend::getLegendLayers() {
    return oruWithRef(m_pLayers);
}

void CVxlLegend::toString(COruUString& out, CFormatter*) {
    out.append(m_nodeString.getString()).append(u"\r\n");
}
