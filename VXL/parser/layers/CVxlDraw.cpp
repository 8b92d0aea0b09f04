#include "CVxlDraw.h"

#include <iterator>

#include "CFormatter.h"
#include "COruObjectList.h"
#include "CVxlDrawSeparateLayer.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kDrawAttrs[] = {
    {u"map", CVxlAttr::BOOL, VXL_DRAW_MAPNOTFOUND},
};
static_assert(std::size(kDrawAttrs) == CVxlDraw::A_COUNT, "one row per attribute");

// Always written, also when unset.
const VxlAttrOut kDrawWritten[] = {
    {CVxlDraw::A_MAP, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlDraw::CVxlDraw(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlDraw::~CVxlDraw() {
    oruRelease(m_pSeparateLayers);
}

int CVxlDraw::read(xercesc::DOMElement* element) {
    const int mapStatus = vxlReadAttrTable(element, kDrawAttrs, m_attrs, 0, A_COUNT);
    if (mapStatus != VXL_SUCCESS)
        return mapStatus;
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
    vxlWriteAttrTable(out, kDrawAttrs, kDrawWritten, std::size(kDrawWritten), m_attrs, formatter,
                      1);
    if (!m_pSeparateLayers) {
        out.append(u" />\r\n");
        return;
    }
    out.append(u" >\r\n");
    vxlWriteObjects(m_pSeparateLayers, out, formatter);
    out.append(u"</DRAW>\r\n");
}
