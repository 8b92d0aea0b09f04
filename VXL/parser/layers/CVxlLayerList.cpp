#include "CVxlLayerList.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlLayerDef.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlLayerList::CVxlLayerList(CContext* parent)
    : TVxlObject(parent), m_pLayerDefs(new COruObjectList()) {
    initAttributes(m_order, m_noDefault, m_dynamicFirst);
}

CVxlLayerList::~CVxlLayerList() {
    oruRelease(m_pLayerDefs);
}

int CVxlLayerList::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_order.set(vxlAttribute(element, u"order"), CVxlAttr::BOOL, false);
    m_noDefault.set(vxlAttribute(element, u"nodefault"), CVxlAttr::BOOL, false);
    m_dynamicFirst.set(vxlAttribute(element, u"dynamicfirst"), CVxlAttr::BOOL, false);
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"LAYERDEF"))
            continue;
        int status = vxlCreateAndRead<CVxlLayerDef>(m_pLayerDefs, VxlPlace::APPEND, VxlFailed::DROP,
                                                    child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    return VXL_SUCCESS;
}

COruObjectList* CVxlLayerList::getLayerDefs() {
    return oruWithRef(m_pLayerDefs);
}

void CVxlLayerList::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LAYERLIST");
    // Each attribute with one blank before and one after it.
    struct {
        const char16_t* name;
        CVxlAttrImpl& attr;
    } attrs[] = {
        {u"order", m_order}, {u"nodefault", m_noDefault}, {u"dynamicfirst", m_dynamicFirst}};
    for (auto& a : attrs) {
        if (!a.attr.isSet())
            continue;
        vxlAppendAttr(out, a.name, a.attr, formatter, true);
        out.append(u' ');
    }
    out.append(u">\r\n");
    vxlWriteObjects(m_pLayerDefs, out, formatter);
    out.append(u"</LAYERLIST>\r\n");
}
