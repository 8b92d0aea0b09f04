/*
 * Reads the label and symbol of a catch-all entry and writes them back as an OTHER element. The
 * two attribute tables drive reading and writing, while the symbol and the closing part are left
 * to the TVxlValueMapEntry base.
 */
#include "CVxlOther.h"

#include <iterator>

#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kOtherAttrs[] = {
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kOtherAttrs) == CVxlOther::A_COUNT, "one row per attribute");

const VxlAttrOut kOtherWritten[] = {
    {CVxlOther::A_LABEL, VXL_WRITE_TEXT},
};

} // namespace

CVxlOther::CVxlOther(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlOther::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The status is not kept because the single row carries no error code; the outcome rests on
    // the symbol alone.
    vxlReadAttrTable(element, kOtherAttrs, m_attrs, 0, A_COUNT);
    return readSymbol(element, VXL_OTHER_SYMBOLNOTFOUND);
}

void CVxlOther::toString(COruUString& out, CFormatter* formatter) {
    // Passes flag 1, where CVxlRange::toString passes 0.
    toString2(out, 1, formatter);
}

void CVxlOther::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<OTHER");
    vxlWriteAttrTable(out, kOtherAttrs, kOtherWritten, std::size(kOtherWritten), m_attrs, formatter,
                      1);
    writeBody(out, flag, formatter, u"OTHER");
}
