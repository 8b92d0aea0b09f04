/*
 * Reads a label, its point and its text marker symbol from an element and writes them back as TEXT
 * markup. read() takes them in that order and returns at the first one that fails, so the status
 * names the earliest problem. The label goes through the shared attribute table code, the point
 * through the shared acetate coordinate code.
 */
#include "CVxlAcetateText.h"

#include <iterator>

#include "CFormatter.h"
#include "COruMultiPointImpl.h"
#include "CVxlAcetateTextMarkerSymbol.h"
#include "VxlAcetateIO.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

// The third value is the status for a missing label, which read() passes on to its caller.
const VxlAttrSpec kAcetateTextAttrs[] = {
    {u"label", CVxlAttr::STRING, VXL_ACETATE_TEXT_LABELNOTFOUND},
};
static_assert(std::size(kAcetateTextAttrs) == CVxlAcetateText::A_COUNT, "one row per attribute");

const VxlAttrOut kAcetateTextWritten[] = {
    {CVxlAcetateText::A_LABEL, VXL_WRITE_ALWAYS},
};

} // namespace

CVxlAcetateText::CVxlAcetateText(CContext* parent) : TVxlObject(parent) {
    // Sets up the attribute slots before read(), toString() or getLabel() can touch them.
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlAcetateText::~CVxlAcetateText() {
    oruRelease(m_pSymbol);
    oruRelease(m_pPoint);
}

int CVxlAcetateText::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kAcetateTextAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    oruRelease(m_pPoint);
    // Absent and incomplete coordinates both come back as null and so share one status here.
    m_pPoint = vxlReadAcetatePoint(element, context());
    if (!m_pPoint)
        return VXL_ACETATE_TEXT_COORDNOTFOUND;
    xercesc::DOMElement* child = nullptr;
    // Looked up by tag, so other elements may stand before it; POINT and POLYGON take their first
    // child element instead.
    if (!findChild(element, "TEXTMARKERSYMBOL", &child))
        return VXL_ACETATE_TEXT_TEXTMARKERSYMBOLNOTFOUND;
    return vxlCreateAndRead<CVxlAcetateTextMarkerSymbol>(m_pSymbol, VxlPlace::LAST, VxlFailed::KEEP,
                                                         child, context());
}

void CVxlAcetateText::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<TEXT");
    vxlAppendAcetatePoint(out, context(), m_pPoint);
    // Escaped: a label is request text and must not turn into markup.
    vxlWriteAttrTable(out, kAcetateTextAttrs, kAcetateTextWritten, std::size(kAcetateTextWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    // Without a symbol the element is still written, only with nothing between its tags.
    if (m_pSymbol)
        m_pSymbol->toString(out, formatter);
    out.append(u"</TEXT>\r\n");
}

IOruMultiPoint* CVxlAcetateText::getPoint() {
    return oruWithRef(m_pPoint);
}

IVxlAcetateTextMarkerSymbol* CVxlAcetateText::getSymbol() {
    return oruWithRef(m_pSymbol);
}
