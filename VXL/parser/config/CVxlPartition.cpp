/*
 * Reads a PARTITION made of a required name and a required ENVELOPE, and writes it back. read
 * stops at the first of the two that is missing, name before envelope. The envelope object is held
 * in m_pEnvelope and released with the partition.
 */
#include "CVxlPartition.h"

#include <iterator>

#include "CFormatter.h"
#include "CVxlEnvelopeImpl.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

namespace {

const VxlAttrSpec kPartitionAttrs[] = {
    {u"name", CVxlAttr::STRING, VXL_PARTITION_NAMENOTFOUND},
};
static_assert(std::size(kPartitionAttrs) == CVxlPartition::A_COUNT, "one row per attribute");

const VxlAttrOut kPartitionWritten[] = {
    {CVxlPartition::A_NAME, VXL_WRITE_NUMBER_ALWAYS},
};

} // namespace

CVxlPartition::CVxlPartition(CContext* parent) : TVxlObject(parent) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlPartition::~CVxlPartition() {
    oruRelease(m_pEnvelope);
}

int CVxlPartition::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const int status = vxlReadAttrTable(element, kPartitionAttrs, m_attrs, 0, A_COUNT);
    if (status != VXL_SUCCESS)
        return status;
    xercesc::DOMElement* child = nullptr;
    // Only the presence of the child is checked here; its content is judged by CVxlEnvelopeImpl,
    // and the resulting status is returned unchanged.
    if (!findChild(element, "ENVELOPE", &child))
        return VXL_PARTITION_ENVELOPENOTFOUND;
    // Kept even when it fails: the caller drops the whole partition then.
    return vxlCreateAndRead<CVxlEnvelopeImpl>(m_pEnvelope, VxlPlace::LAST, VxlFailed::KEEP, child,
                                              context());
}

IVxlEnvelope* CVxlPartition::getEnvelope() {
    return oruWithRef(m_pEnvelope);
}

void CVxlPartition::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<PARTITION");
    vxlWriteAttrTable(out, kPartitionAttrs, kPartitionWritten, std::size(kPartitionWritten),
                      m_attrs, formatter, 1);
    out.append(u">\r\n");
    // The envelope can be null when read ended before making one, for example on a missing name;
    // the PARTITION element is then written without a child.
    if (m_pEnvelope)
        m_pEnvelope->toString(out, formatter);
    out.append(u"</PARTITION>\r\n");
}
