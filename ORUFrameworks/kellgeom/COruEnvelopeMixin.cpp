/*
 * Keeps one envelope per geometry, created on demand. A derived class's calcEnvelope feeds it
 * through addPoint and addEnvelope, which create it when absent.
 */
#include "COruEnvelopeMixin.h"

#include "COruEnvelopeImpl.h"

COruEnvelopeMixin::COruEnvelopeMixin(const COruEnvelopeMixin& other) {
    if (other.m_pEnvelope)
        m_pEnvelope = static_cast<COruEnvelopeImpl*>(other.m_pEnvelope->clone());
}

COruEnvelopeMixin::~COruEnvelopeMixin() {
    oruRelease(m_pEnvelope);
}

void COruEnvelopeMixin::updateEnvelope() {
    // Adding only ever widens, so without this reset an envelope could not shrink.
    if (m_pEnvelope)
        m_pEnvelope->setEmpty();
    calcEnvelope();
}

bool COruEnvelopeMixin::ensureEnvelope() {
    if (!m_pEnvelope)
        m_pEnvelope = new COruEnvelopeImpl();
    return m_pEnvelope != nullptr;
}

void COruEnvelopeMixin::addPoint(const COruPt& p) {
    if (ensureEnvelope())
        m_pEnvelope->addPoint(p);
}

void COruEnvelopeMixin::addEnvelope(const IOruEnvelope& e) {
    if (ensureEnvelope())
        m_pEnvelope->add(e);
}

IOruEnvelope* COruEnvelopeMixin::getEnvelope() {
    if (!m_pEnvelope)
        calcEnvelope();
    if (!m_pEnvelope)
        return nullptr;
    // This reference is for the caller to release; the cached one stays held here.
    m_pEnvelope->addRef();
    return m_pEnvelope;
}
