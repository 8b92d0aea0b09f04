/*
 * Holds the dpi of a SCREEN element, filled from a document by read or from a number by create,
 * and writes it back as an empty tag. Both ways set the tag name as well as the attribute.
 */
#include "CVxlScreen.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kScreenAttrs[] = {{u"dpi", CVxlAttr::INT, VXL_SCREEN_DPINOTFOUND}};
static_assert(std::size(kScreenAttrs) == CVxlScreen::A_COUNT, "one row per attribute");

// The stored text: as read, or as create printed it.
const VxlAttrOut kScreenWritten[] = {{CVxlScreen::A_DPI, VXL_WRITE_TEXT}};

} // namespace

CVxlScreen::CVxlScreen(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlScreen::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kScreenAttrs, m_attrs, 0, A_COUNT);
}

void CVxlScreen::create(double dpi) {
    m_tagName = u"SCREEN";
    m_attrs[A_DPI].set(dpi);
}

void CVxlScreen::toString(COruUString& out, CFormatter*) {
    out.append(u"<SCREEN");
    // The caller's formatter is not passed on: the stored text goes out, so the caller's number
    // format has no effect here.
    vxlWriteAttrTable(out, kScreenAttrs, kScreenWritten, std::size(kScreenWritten), m_attrs,
                      nullptr, 1);
    out.append(u"/>\r\n");
}
