#include "CVxlDraw.h"

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlDrawSeparateLayer.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlDraw::CVxlDraw(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_map);
}

CVxlDraw::~CVxlDraw() {
    oruRelease(m_pSeparateLayers);
}

int CVxlDraw::read(xercesc::DOMElement* element) {
    m_map.set(vxlAttribute(element, u"map"), CVxlAttr::BOOL, false);
    if (!m_map.isSet())
        return VXL_DRAW_MAPNOTFOUND;
    for (xercesc::DOMElement* child = vxlFirstElement(element); child;
         child = vxlNextElement(child)) {
        if (!vxlIsNamed(child, u"SEPARATELAYER"))
            continue;
        if (!m_pSeparateLayers)
            m_pSeparateLayers = new COruObjectList();
        int status = vxlCreateAndRead<CVxlDrawSeparateLayer>(m_pSeparateLayers, VxlPlace::APPEND,
                                                             VxlFailed::DROP, child, context());
        if (status != VXL_SUCCESS)
            return status;
    }
    vxlTagName(element, m_tagName);
    return VXL_SUCCESS;
}

COruObjectList* CVxlDraw::getSeparateLayers() {
    return oruWithRef(m_pSeparateLayers);
}

void CVxlDraw::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<DRAW");
    // Always written, also when unset.
    vxlAppendAttr(out, u"map", m_map.getString(), true);
    if (!m_pSeparateLayers) {
        out.append(u" />\r\n");
        return;
    }
    out.append(u" >\r\n");
    vxlWriteObjects(m_pSeparateLayers, out, formatter);
    out.append(u"</DRAW>\r\n");
}
