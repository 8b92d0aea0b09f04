/*
 * Reads a band's bounds, equality and label together with its symbol, and writes them back as a
 * RANGE element. Attributes are read first and the symbol second, and the first failure ends the
 * read.
 */
#include "CVxlRange.h"

#include <iterator>

#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// A third value makes the attribute required: it is the status returned when the attribute is
// missing.
const VxlAttrSpec kRangeAttrs[] = {
    {u"lower", CVxlAttr::STRING, VXL_RANGE_LOWERNOTFOUND},
    {u"upper", CVxlAttr::STRING, VXL_RANGE_UPPERNOTFOUND},
    {u"equality", CVxlAttr::STRING},
    {u"label", CVxlAttr::STRING},
};
static_assert(std::size(kRangeAttrs) == CVxlRange::A_COUNT, "one row per attribute");

const VxlAttrOut kRangeWritten[] = {
    {CVxlRange::A_LOWER, VXL_WRITE_ALWAYS},
    {CVxlRange::A_UPPER, VXL_WRITE_ALWAYS},
    {CVxlRange::A_EQUALITY, VXL_WRITE_TEXT},
    {CVxlRange::A_LABEL, VXL_WRITE_TEXT},
};

} // namespace

CVxlRange::CVxlRange(COruUString& prefix, CContext* parent) : TVxlValueMapEntry(prefix, parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

int CVxlRange::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Leaving here puts a missing bound ahead of a missing symbol: an element with neither `upper`
    // nor a symbol reports VXL_RANGE_UPPERNOTFOUND.
    const int status = vxlReadAttrTable(element, kRangeAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    return readSymbol(element, VXL_RANGE_SYMBOLNOTFOUND);
}

void CVxlRange::toString(COruUString& out, CFormatter* formatter) {
    toString2(out, 0, formatter);
}

void CVxlRange::toString2(COruUString& out, int flag, CFormatter* formatter) {
    out.append(u"<RANGE");
    vxlWriteAttrTable(out, kRangeAttrs, kRangeWritten, std::size(kRangeWritten), m_attrs, formatter,
                      1);
    writeBody(out, flag, formatter, u"RANGE");
}
