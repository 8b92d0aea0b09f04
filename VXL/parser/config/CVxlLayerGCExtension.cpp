/*
 * Turns an EXTENSION element of type geocode into an object and writes it back as text. One
 * attribute table serves two elements: read fills the type from the EXTENSION and the rest from
 * its GCSTYLE child, then collects the GCFIELD children into m_pFields. toString rebuilds both
 * elements from that state, so its output is complete only after a successful read.
 */
#include "CVxlLayerGCExtension.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlGCField.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The type of the EXTENSION, then the attributes of its GCSTYLE.
const VxlAttrSpec kGCExtensionAttrs[] = {
    {u"type", CVxlAttr::STRING},
    {u"name", CVxlAttr::STRING, VXL_GCSTYLE_NAMENOTFOUND},
    {u"spellingsensitivity", CVxlAttr::INT},
    {u"sideoffset", CVxlAttr::DOUBLE},
    {u"sideoffsetunits", CVxlAttr::STRING},
    {u"endoffset", CVxlAttr::DOUBLE},
};
// Compares only the counts: the rows must also stand in the order of the enum, since the table and
// m_attrs share one index.
static_assert(std::size(kGCExtensionAttrs) == CVxlLayerGCExtension::A_COUNT,
              "one row per attribute");

} // namespace

CVxlLayerGCExtension::CVxlLayerGCExtension(CContext* parent)
    : TVxlObject(parent), m_pFields(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlLayerGCExtension::~CVxlLayerGCExtension() {
    oruRelease(m_pFields);
}

int CVxlLayerGCExtension::read(xercesc::DOMElement* element) {
    // The range ends before A_STYLENAME, so only the type is taken from this element.
    vxlReadAttrTable(element, kGCExtensionAttrs, m_attrs, A_TYPE, A_STYLENAME);
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* style = nullptr;
    if (!findChild(element, "GCSTYLE", &style))
        return VXL_GCSTYLE_TAGNOTFOUND;
    const int styleStatus =
        vxlReadAttrTable(style, kGCExtensionAttrs, m_attrs, A_STYLENAME, A_COUNT);
    if (styleStatus != VXL_SUCCESS)
        return styleStatus;
    for (xercesc::DOMElement* child = vxlFirstElement(style); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"GCFIELD"))
            continue;
        // A GCFIELD that fails ends the read with its status; fields appended before it stay in
        // the list.
        int status = vxlCreateAndRead<CVxlGCField>(m_pFields, VxlPlace::APPEND, VxlFailed::DROP,
                                                   child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return m_pFields->isEmpty() ? VXL_GCSTYLE_GCFIELDNOTFOUND : VXL_SUCCESS;
}

COruObjectList* CVxlLayerGCExtension::getGCFields() {
    return oruWithRef(m_pFields);
}

void CVxlLayerGCExtension::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<EXTENSION type=\"geocode\">\r\n<GCSTYLE name=\"");
    appendEscaped(out, m_attrs[A_STYLENAME].getString());
    // The style's other attributes in table order, each written as
    // `name ="value"` (a blank before the equals sign), a form of its own.
    for (int i = A_SPELLINGSENSITIVITY; i < A_COUNT; ++i) {
        if (!m_attrs[i].isSet())
            continue;
        // The leading quote closes the value before it, and the text after the loop closes the
        // last one: name s with a sensitivity of 80 gives name="s" spellingsensitivity ="80">.
        out.append(u"\" ").append(kGCExtensionAttrs[i].name).append(u" =\"");
        appendEscaped(out, m_attrs[i].toString(formatter));
    }
    out.append(u"\">\r\n");
    vxlWriteObjects(m_pFields, out, formatter);
    out.append(u"</GCSTYLE>\r\n</EXTENSION>\r\n");
}
