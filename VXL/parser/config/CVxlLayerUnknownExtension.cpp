#include "CVxlLayerUnknownExtension.h"

#include "CFormatter.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlLayerUnknownExtension::CVxlLayerUnknownExtension(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_extString, m_type);
}

int CVxlLayerUnknownExtension::read(xercesc::DOMElement* element) {
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    if (!m_type.isSet())
        return VXL_EXTENSION_TYPENOTFOUND;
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
