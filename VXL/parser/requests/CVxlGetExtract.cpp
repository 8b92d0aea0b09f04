/*
 * Reads and writes an extract request. read takes the clip attribute, then the environment, then
 * the remaining parts, which are kept in m_parts; toString writes clip in the start tag and lets
 * m_parts fill the body.
 */
#include "CVxlGetExtract.h"

#include <iterator>

#include "CFormatter.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kGetExtractAttrs[] = {
    {u"clip", CVxlAttr::BOOL},
};
static_assert(std::size(kGetExtractAttrs) == CVxlGetExtract::A_COUNT, "one row per attribute");

const VxlAttrOut kGetExtractWritten[] = {
    {CVxlGetExtract::A_CLIP, VXL_WRITE_NUMBER},
};

} // namespace

// allowOutput is only stored here; read hands it on to m_parts.
CVxlGetExtract::CVxlGetExtract(CContext* parent, int allowOutput)
    : TVxlDocument(parent), m_allowOutput(allowOutput) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlGetExtract::~CVxlGetExtract() = default;

int CVxlGetExtract::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // The result is not used, so the read goes on to the environment whatever becomes of clip.
    vxlReadAttrTable(element, kGetExtractAttrs, m_attrs, 0, A_COUNT);
    int status = readEnvironment(element);
    // A failing environment ends the read before m_parts is touched.
    if (status != VXL_SUCCESS)
        return status;
    // PROPERTIES is optional here.
    return m_parts.read(element, context(), m_allowOutput, VXL_SUCCESS);
}

void CVxlGetExtract::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<GET_EXTRACT");
    vxlWriteAttrTable(out, kGetExtractAttrs, kGetExtractWritten, std::size(kGetExtractWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    m_parts.toString(out, formatter);
    out.append(u"</GET_EXTRACT>\r\n");
}
