#include "CVxlPartition.h"

#include "CFormatter.h"
#include "CVxlEnvelopeImpl.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlObjectListIO.h"
#include "VxlStatus.h"

CVxlPartition::CVxlPartition(CContext* parent) : TVxlObject(parent) {
    initAttributes(m_name);
}

CVxlPartition::~CVxlPartition() {
    oruRelease(m_pEnvelope);
}

int CVxlPartition::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    if (!m_name.isSet())
        return VXL_PARTITION_NAMENOTFOUND;
    xercesc::DOMElement* child = nullptr;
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
    vxlAppendAttr(out, u"name", m_name, formatter, true);
    out.append(u">\r\n");
    if (m_pEnvelope)
        m_pEnvelope->toString(out, formatter);
    out.append(u"</PARTITION>\r\n");
}
