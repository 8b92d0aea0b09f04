#include "CVxlEnvelopeImpl.h"

#include "CFormatter.h"
#include "COruEnvelopeImpl.h"
#include "IOruFeatureGeometry.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

CVxlEnvelopeImpl::CVxlEnvelopeImpl(CContext* parent)
    : TVxlObject(parent), m_pEnvelope(new COruEnvelopeImpl()) {
    initAttributes(m_minX, m_minY, m_maxX, m_maxY, m_name, m_reaspect);
}

CVxlEnvelopeImpl::~CVxlEnvelopeImpl() {
    oruRelease(m_pEnvelope);
}

int CVxlEnvelopeImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    const struct {
        CVxlAttrImpl* attr;
        const char16_t* name;
        int missing;
    } corners[] = {{&m_minX, u"minx", VXL_ENVELOPE_MINXNOTFOUND},
                   {&m_minY, u"miny", VXL_ENVELOPE_MINYNOTFOUND},
                   {&m_maxX, u"maxx", VXL_ENVELOPE_MAXXNOTFOUND},
                   {&m_maxY, u"maxy", VXL_ENVELOPE_MAXYNOTFOUND}};
    for (const auto& c : corners) {
        c.attr->set(vxlAttribute(element, c.name), CVxlAttr::DOUBLE, false);
        if (!c.attr->isSet())
            return c.missing;
    }
    // As given: a minimum above its maximum is kept in place.
    if (m_pEnvelope)
        m_pEnvelope->set(m_minX.getDouble(), m_minY.getDouble(), m_maxX.getDouble(),
                         m_maxY.getDouble());
    m_name.set(vxlAttribute(element, u"name"), CVxlAttr::STRING, false);
    m_reaspect.set(vxlAttribute(element, u"reaspect"), CVxlAttr::BOOL, false);
    return VXL_SUCCESS;
}

IOruGeometry* CVxlEnvelopeImpl::getGeometry() {
    return m_pEnvelope ? m_pEnvelope->toGeometry() : nullptr;
}

COruEnvelopeImpl* CVxlEnvelopeImpl::getOruEnvelope() {
    return oruWithRef(m_pEnvelope);
}

void CVxlEnvelopeImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ENVELOPE");
    vxlAppendAttr(out, u"minx", m_minX, formatter, true);
    vxlAppendAttr(out, u"miny", m_minY, formatter, true);
    vxlAppendAttr(out, u"maxx", m_maxX, formatter, true);
    vxlAppendAttr(out, u"maxy", m_maxY, formatter, true);
    if (m_name.isSet())
        vxlAppendAttr(out, u"name", m_name, formatter, true);
    if (m_reaspect.isSet())
        vxlAppendAttr(out, u"reaspect", m_reaspect, formatter, true);
    out.append(u" />\r\n");
}
