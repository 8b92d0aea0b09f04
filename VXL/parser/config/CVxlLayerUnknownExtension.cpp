#include "CVxlLayerUnknownExtension.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kUnknownExtensionAttrs[] = {
    {u"type", CVxlAttr::STRING, VXL_EXTENSION_TYPENOTFOUND},
};
static_assert(std::size(kUnknownExtensionAttrs) == CVxlLayerUnknownExtension::A_COUNT,
              "one row per attribute");

} // namespace

CVxlLayerUnknownExtension::CVxlLayerUnknownExtension(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
    initAttributes(m_extString);
}

int CVxlLayerUnknownExtension::read(xercesc::DOMElement* element) {
    const int status = vxlReadAttrTable(element, kUnknownExtensionAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    vxlTagName(element, m_tagName);
    // Kept as text and written back whole: refuse a subtree deeper than any
    // real extension instead of cutting it.
    if (vxlSubtreeTooDeep(element))
        return VXL_FAILURE;
    // Text nodes are escaped like attribute values, so that what the
    // element carried stays text when it is written into a configuration.
    COruUString text(u" ");
    toStringEscaped(text, element, nullptr);
    m_extString.set(text);
    return VXL_SUCCESS;
}

void CVxlLayerUnknownExtension::toString(COruUString& out, CFormatter*) {
    out.append(m_extString.getString()).append(u"\r\n");
}
