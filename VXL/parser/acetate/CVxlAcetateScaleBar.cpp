/*
 * Reads a scale bar's point and attributes from an element and writes them back as one SCALEBAR
 * element without children. A single table drives both directions: its row number is also the
 * index into m_attrs. The point comes first, and without it read() fails before it reaches the
 * attributes.
 */
#include "CVxlAcetateScaleBar.h"

#include <iterator>

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "TVxlSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlDom.h"
#include "VxlStatus.h"

namespace {

// Rows must stand in the order of the Attr enum. Row 9, fontstyle, fills m_attrs[9], which is
// A_FONTSTYLE and what getStyle() returns; swapping two rows would put values behind the wrong
// getters, and the assert below checks only the number of rows.
const VxlAttrSpec kAcetateScaleBarAttrs[] = {
    {u"barwidth", CVxlAttr::INT},
    {u"fontsize", CVxlAttr::INT},
    {u"bartransparency", CVxlAttr::DOUBLE},
    {u"texttransparency", CVxlAttr::DOUBLE},
    {u"antialiasing", CVxlAttr::BOOL},
    {u"outline", CVxlAttr::COLOR},
    {u"fontcolor", CVxlAttr::COLOR},
    {u"barcolor", CVxlAttr::COLOR},
    {u"font", CVxlAttr::STRING},
    {u"fontstyle", CVxlAttr::STRING},
    {u"mapunits", CVxlAttr::STRING},
    {u"scaleunits", CVxlAttr::STRING},
    {u"distance", CVxlAttr::DOUBLE},
    {u"screenlength", CVxlAttr::INT},
    {u"precision", CVxlAttr::INT},
    {u"round", CVxlAttr::DOUBLE},
    {u"overlap", CVxlAttr::BOOL},
    {u"mode", CVxlAttr::STRING},
};
static_assert(std::size(kAcetateScaleBarAttrs) == CVxlAcetateScaleBar::A_COUNT,
              "one row per attribute");

// Table order; doubles printed again by the writer's formatter.
VxlAttrOut written(int i) {
    return {i,
            kAcetateScaleBarAttrs[i].type == CVxlAttr::DOUBLE ? VXL_WRITE_NUMBER : VXL_WRITE_TEXT,
            nullptr};
}

} // namespace

CVxlAcetateScaleBar::CVxlAcetateScaleBar(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlAcetateScaleBar::~CVxlAcetateScaleBar() {
    oruRelease(m_pPoint);
}

int CVxlAcetateScaleBar::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    oruRelease(m_pPoint);
    m_pPoint = vxlReadAcetatePoint(element, context());
    if (!m_pPoint)
        return VXL_ACETATE_SCALEBAR_COORDNOTFOUND;
    // No row names a status for a missing attribute, unlike the label row of TEXT, and the result
    // is not used.
    vxlReadAttrTable(element, kAcetateScaleBarAttrs, m_attrs, 0, A_COUNT);
    return VXL_SUCCESS;
}

void CVxlAcetateScaleBar::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SCALEBAR");
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    for (int i = 0; i < A_COUNT; ++i) {
        // One output row is built per pass, so no second table has to be kept in step with the
        // first.
        const VxlAttrOut o = written(i);
        vxlWriteAttrTable(out, kAcetateScaleBarAttrs, &o, 1, m_attrs, formatter, 1);
    }
    out.append(u" />\r\n");
}

IOruMultiPoint* CVxlAcetateScaleBar::getPoint() {
    return oruWithRef(m_pPoint);
}
