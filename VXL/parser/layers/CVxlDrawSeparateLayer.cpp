#include "CVxlDrawSeparateLayer.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kDrawSeparateLayerAttrs[] = {
    {u"id", CVxlAttr::STRING, VXL_SEPARATELAYER_IDNOTFOUND},
    {u"width", CVxlAttr::DOUBLE, VXL_SEPARATELAYER_WIDTHNOTFOUND},
    {u"height", CVxlAttr::DOUBLE, VXL_SEPARATELAYER_HEIGHTNOTFOUND},
};
static_assert(std::size(kDrawSeparateLayerAttrs) == CVxlDrawSeparateLayer::A_COUNT,
              "one row per attribute");

const VxlAttrOut kDrawSeparateLayerWritten[] = {
    {CVxlDrawSeparateLayer::A_ID, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlDrawSeparateLayer::A_WIDTH, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlDrawSeparateLayer::A_HEIGHT, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlDrawSeparateLayer::CVxlDrawSeparateLayer(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlDrawSeparateLayer::read(xercesc::DOMElement* element) {
    // The tag name is kept only when the element reads.
    const int status = vxlReadAttrTable(element, kDrawSeparateLayerAttrs, m_attrs, 0, A_COUNT);
    if (status == VXL_SUCCESS)
        vxlTagName(element, m_tagName);
    return status;
}

void CVxlDrawSeparateLayer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SEPARATELAYER");
    vxlWriteAttrTable(out, kDrawSeparateLayerAttrs, kDrawSeparateLayerWritten,
                      std::size(kDrawSeparateLayerWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
