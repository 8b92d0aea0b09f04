/*
 * Reads the attributes of a UIFONT element through a table and writes them back as an element
 * without children. The name is held in two slots, one for callers and one for the written text.
 */
#include "CVxlUIFont.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// Both name rows read the same attribute, so it is enough that one carries the not-found status.
// getName returns the first slot; toString writes the second.
const VxlAttrSpec kUIFontAttrs[] = {
    {u"name", CVxlAttr::STRING},  {u"name", CVxlAttr::STRING, VXL_UIFONT_NAMENOTFOUND, true},
    {u"color", CVxlAttr::COLOR},  {u"size", CVxlAttr::INT},
    {u"style", CVxlAttr::STRING},
};
static_assert(std::size(kUIFontAttrs) == CVxlUIFont::A_COUNT, "one row per attribute");

const VxlAttrOut kUIFontWritten[] = {
    {CVxlUIFont::A_ESCAPEDNAME, VXL_WRITE_ESCAPED_ALWAYS},
    {CVxlUIFont::A_COLOR, VXL_WRITE_NUMBER},
    {CVxlUIFont::A_SIZE, VXL_WRITE_NUMBER},
    {CVxlUIFont::A_STYLE, VXL_WRITE_NUMBER},
};

} // namespace

CVxlUIFont::CVxlUIFont(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlUIFont::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kUIFontAttrs, m_attrs, 0, A_COUNT);
}

void CVxlUIFont::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<UIFONT ");
    vxlWriteAttrTable(out, kUIFontAttrs, kUIFontWritten, std::size(kUIFontWritten), m_attrs,
                      formatter, 1, true);
    out.append(u"/>\r\n");
}
