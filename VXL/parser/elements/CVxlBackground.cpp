/*
 * Reads and writes a BACKGROUND element by handing two tables, one for reading and one for
 * writing, to the shared attribute functions.
 */
#include "CVxlBackground.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Rows must stand in the order of the Attr enum, which indexes the values. The assertion below
// checks only their number, not their order.
const VxlAttrSpec kBackgroundAttrs[] = {
    {u"color", CVxlAttr::COLOR, VXL_BACKGROUND_COLORNOTFOUND},
    {u"transcolor", CVxlAttr::COLOR},
};
static_assert(std::size(kBackgroundAttrs) == CVxlBackground::A_COUNT, "one row per attribute");

const VxlAttrOut kBackgroundWritten[] = {
    {CVxlBackground::A_COLOR, VXL_WRITE_ALWAYS},
    {CVxlBackground::A_TRANSCOLOR, VXL_WRITE_TEXT},
};

} // namespace

CVxlBackground::CVxlBackground(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlBackground::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kBackgroundAttrs, m_attrs, 0, A_COUNT);
}

void CVxlBackground::toString(COruUString& out, CFormatter* formatter) {
    // The blank before the first attribute is part of this text.
    out.append(u"<BACKGROUND ");
    vxlWriteAttrTable(out, kBackgroundAttrs, kBackgroundWritten, std::size(kBackgroundWritten),
                      m_attrs, formatter, 1, true);
    out.append(u"/>\r\n");
}
