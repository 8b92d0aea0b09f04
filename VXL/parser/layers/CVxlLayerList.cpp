#include "CVxlLayerList.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlLayerDef.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kLayerListAttrs[] = {
    {u"order", CVxlAttr::BOOL},
    {u"nodefault", CVxlAttr::BOOL},
    {u"dynamicfirst", CVxlAttr::BOOL},
};
static_assert(std::size(kLayerListAttrs) == CVxlLayerList::A_COUNT, "one row per attribute");

const VxlAttrOut kLayerListWritten[] = {
    {CVxlLayerList::A_ORDER, VXL_WRITE_NUMBER},
    {CVxlLayerList::A_NODEFAULT, VXL_WRITE_NUMBER},
    {CVxlLayerList::A_DYNAMICFIRST, VXL_WRITE_NUMBER},
};

} // namespace

CVxlLayerList::CVxlLayerList(CContext* parent)
    : TVxlObject(parent), m_pLayerDefs(new COruObjectList()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlLayerList::~CVxlLayerList() {
    oruRelease(m_pLayerDefs);
}

int CVxlLayerList::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kLayerListAttrs, m_attrs, 0, A_COUNT);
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
    for (const VxlAttrOut& o : kLayerListWritten) {
        if (!m_attrs[o.index].isSet())
            continue;
        vxlWriteAttrTable(out, kLayerListAttrs, &o, 1, m_attrs, formatter, 1);
        out.append(u' ');
    }
    out.append(u">\r\n");
    vxlWriteObjects(m_pLayerDefs, out, formatter);
    out.append(u"</LAYERLIST>\r\n");
}
