/*
 * Reads an ENVELOPE element into attributes and, beside them, into an envelope object that
 * supplies the geometry. The four coordinates are read first and copied to that object, then the
 * optional attributes follow. The text output is made from the attributes, not from the envelope
 * object.
 */
#include "CVxlEnvelopeImpl.h"

#include <iterator>

#include "CFormatter.h"
#include "COruEnvelopeImpl.h"
#include "IOruFeatureGeometry.h"
#include "VxlAttrTable.h"
#include "VxlDom.h"
#include "VxlElementIO.h"
#include "VxlStatus.h"

namespace {

// The coordinates must stay together ahead of name, because reading splits the table at A_NAME.
const VxlAttrSpec kEnvelopeImplAttrs[] = {
    {u"minx", CVxlAttr::DOUBLE, VXL_ENVELOPE_MINXNOTFOUND},
    {u"miny", CVxlAttr::DOUBLE, VXL_ENVELOPE_MINYNOTFOUND},
    {u"maxx", CVxlAttr::DOUBLE, VXL_ENVELOPE_MAXXNOTFOUND},
    {u"maxy", CVxlAttr::DOUBLE, VXL_ENVELOPE_MAXYNOTFOUND},
    {u"name", CVxlAttr::STRING},
    {u"reaspect", CVxlAttr::BOOL},
};
static_assert(std::size(kEnvelopeImplAttrs) == CVxlEnvelopeImpl::A_COUNT, "one row per attribute");

const VxlAttrOut kEnvelopeImplWritten[] = {
    {CVxlEnvelopeImpl::A_MINX, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlEnvelopeImpl::A_MINY, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlEnvelopeImpl::A_MAXX, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlEnvelopeImpl::A_MAXY, VXL_WRITE_NUMBER_ALWAYS},
    {CVxlEnvelopeImpl::A_NAME, VXL_WRITE_NUMBER},
    {CVxlEnvelopeImpl::A_REASPECT, VXL_WRITE_NUMBER},
};

} // namespace

// The envelope object exists from the start, so it can be asked for before anything is read.
CVxlEnvelopeImpl::CVxlEnvelopeImpl(CContext* parent)
    : TVxlObject(parent), m_pEnvelope(new COruEnvelopeImpl()) {
    vxlInitAttrTable(context(), m_attrs, A_COUNT);
}

CVxlEnvelopeImpl::~CVxlEnvelopeImpl() {
    oruRelease(m_pEnvelope);
}

int CVxlEnvelopeImpl::read(xercesc::DOMElement* element) {
    vxlTagName(element, m_tagName);
    // Covers rows 0 to 3, as A_NAME is 4 and not included. If maxy is missing, its status is
    // returned and the envelope object keeps its earlier values.
    const int status = vxlReadAttrTable(element, kEnvelopeImplAttrs, m_attrs, A_MINX, A_NAME);
    if (status != VXL_SUCCESS)
        return status;
    // As given: a minimum above its maximum is kept in place.
    if (m_pEnvelope)
        m_pEnvelope->set(m_attrs[A_MINX].getDouble(), m_attrs[A_MINY].getDouble(),
                         m_attrs[A_MAXX].getDouble(), m_attrs[A_MAXY].getDouble());
    // A failure from here on leaves the new coordinates in the envelope object.
    return vxlReadAttrTable(element, kEnvelopeImplAttrs, m_attrs, A_NAME, A_COUNT);
}

IOruGeometry* CVxlEnvelopeImpl::getGeometry() {
    return m_pEnvelope ? m_pEnvelope->toGeometry() : nullptr;
}

// Hands out the object itself with a reference for the caller to release. A change made through it
// shows in later geometries but not in the text output.
COruEnvelopeImpl* CVxlEnvelopeImpl::getOruEnvelope() {
    return oruWithRef(m_pEnvelope);
}

void CVxlEnvelopeImpl::toString(COruUString& out, CFormatter* formatter) {
    out.append(u"<ENVELOPE");
    vxlWriteAttrTable(out, kEnvelopeImplAttrs, kEnvelopeImplWritten,
                      std::size(kEnvelopeImplWritten), m_attrs, formatter, 1);
    out.append(u" />\r\n");
}
