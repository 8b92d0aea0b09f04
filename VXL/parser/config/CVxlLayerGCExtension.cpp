#include "CVxlLayerGCExtension.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlGCField.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlLayerGCExtension::CVxlLayerGCExtension(CContext* parent)
    : TVxlObject(parent), m_pFields(new COruObjectList()) {
    initAttributes(m_styleName, m_type, m_spellingSensitivity, m_sideOffset, m_sideOffsetUnits,
                   m_endOffset);
}

CVxlLayerGCExtension::~CVxlLayerGCExtension() {
    oruRelease(m_pFields);
}

int CVxlLayerGCExtension::read(xercesc::DOMElement* element) {
    m_type.set(vxlAttribute(element, u"type"), CVxlAttr::STRING, false);
    vxlTagName(element, m_tagName);
    xercesc::DOMElement* style = nullptr;
    if (!findChild(element, "GCSTYLE", &style))
        return VXL_GCSTYLE_TAGNOTFOUND;
    m_styleName.set(vxlAttribute(style, u"name"), CVxlAttr::STRING, false);
    if (!m_styleName.isSet())
        return VXL_GCSTYLE_NAMENOTFOUND;
    m_spellingSensitivity.set(vxlAttribute(style, u"spellingsensitivity"), CVxlAttr::INT, false);
    m_sideOffset.set(vxlAttribute(style, u"sideoffset"), CVxlAttr::DOUBLE, false);
    m_sideOffsetUnits.set(vxlAttribute(style, u"sideoffsetunits"), CVxlAttr::STRING, false);
    m_endOffset.set(vxlAttribute(style, u"endoffset"), CVxlAttr::DOUBLE, false);
    for (xercesc::DOMElement* child = vxlFirstElement(style); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"GCFIELD"))
            continue;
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
    appendEscaped(out, m_styleName.getString());
    const struct {
        const char16_t* name;
        CVxlAttrImpl* attr;
    } attrs[] = {{u"spellingsensitivity", &m_spellingSensitivity},
                 {u"sideoffset", &m_sideOffset},
                 {u"sideoffsetunits", &m_sideOffsetUnits},
                 {u"endoffset", &m_endOffset}};
    for (const auto& a : attrs) {
        if (!a.attr->isSet())
            continue;
        out.append(u"\" ").append(a.name).append(u" =\"");
        appendEscaped(out, a.attr->toString(formatter));
    }
    out.append(u"\">\r\n");
    vxlWriteObjects(m_pFields, out, formatter);
    out.append(u"</GCSTYLE>\r\n</EXTENSION>\r\n");
}
