#include "CVxlExact.h"

#include <iterator>

#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// A missing value is no error: the entry writes it empty.
const VxlAttrSpec kExactAttrs[] = {
    {u"value", CVxlAttr::STRING},
    {u"method", CVxlAttr::STRING},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kExactAttrs) == CVxlExact::A_COUNT, "one row per attribute");

const VxlAttrOut kExactWritten[] = {
    {CVxlExact::A_VALUE, VXL_WRITE_ALWAYS},
    {CVxlExact::A_METHOD, VXL_WRITE_TEXT},
    {CVxlExact::A_LABEL, VXL_WRITE_TEXT},
};

} // namespace

CVxlExact::CVxlExact(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlExact::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    vxlReadAttrTable(element, kExactAttrs, m_attrs, 0, A_COUNT);
    return readSymbol(element, VXL_EXACT_SYMBOLNOTFOUND);
}

void CVxlExact::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 1, formatter);
}

void CVxlExact::toString2(COruUString& out, int flag, CFormatter* formatter) {
    // Every value is escaped on the way out: request text never turns into markup.
    out.append(u"<EXACT");
    vxlWriteAttrTable(out, kExactAttrs, kExactWritten, std::size(kExactWritten), m_attrs, formatter,
                      1);
    writeBody(out, flag, formatter, u"EXACT");
}
