/*
 * Keeps the two separator characters of a SEPARATORS element, taken from a document by read or
 * from the context by create, and writes them back as an empty tag.
 */
#include "CVxlSeparators.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// The rows carry no not-found status, unlike those of required attributes, because both may be
// absent.
const VxlAttrSpec kSeparatorsAttrs[] = {{u"cs", CVxlAttr::UCHAR}, {u"ts", CVxlAttr::UCHAR}};
static_assert(std::size(kSeparatorsAttrs) == CVxlSeparators::A_COUNT, "one row per attribute");

const VxlAttrOut kSeparatorsWritten[] = {
    {CVxlSeparators::A_CS, VXL_WRITE_NUMBER},
    {CVxlSeparators::A_TS, VXL_WRITE_NUMBER},
};

} // namespace

CVxlSeparators::CVxlSeparators(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlSeparators::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    return vxlReadAttrTable(element, kSeparatorsAttrs, m_attrs, 0, A_COUNT);
}

// Needs no element: it sets the tag name itself, which read would take from the document.
void CVxlSeparators::create() {
    m_tagName = u"SEPARATORS";
    UChar cs = getCSeparator();
    UChar ts = getTSeparator();
    m_attrs[A_CS].set(cs);
    m_attrs[A_TS].set(ts);
}

void CVxlSeparators::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<SEPARATORS");
    vxlWriteAttrTable(out, kSeparatorsAttrs, kSeparatorsWritten, std::size(kSeparatorsWritten),
                      m_attrs, formatter, 1);
    out.append(u"/>\r\n");
}
