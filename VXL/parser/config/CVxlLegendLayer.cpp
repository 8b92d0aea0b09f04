/*
 * Reads the required id of a LAYER entry in a legend and writes the entry back as an empty
 * element.
 */
#include "CVxlLegendLayer.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kLegendLayerAttrs[] = {
    {u"id", CVxlAttr::STRING, VXL_LEGENDLAYER_IDNOTFOUND},
};
static_assert(std::size(kLegendLayerAttrs) == CVxlLegendLayer::A_COUNT, "one row per attribute");

const VxlAttrOut kLegendLayerWritten[] = {
    {CVxlLegendLayer::A_ID, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlLegendLayer::CVxlLegendLayer(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlLegendLayer::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The table's status goes straight to the caller, so a LAYER without an id makes
    // CVxlLegend::read stop and fail as well.
    return vxlReadAttrTable(element, kLegendLayerAttrs, m_attrs, 0, A_COUNT);
}

void CVxlLegendLayer::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<LAYER");
    vxlWriteAttrTable(out, kLegendLayerAttrs, kLegendLayerWritten, std::size(kLegendLayerWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
