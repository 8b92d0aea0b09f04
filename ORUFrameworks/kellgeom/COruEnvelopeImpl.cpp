/*
 * Compares, widens and converts a rectangle held as its minimum and maximum. Another envelope is
 * read through its interface as minimum plus size, so its maximum is worked out first.
 */
#include "COruEnvelopeImpl.h"

#include "COruPolygonImpl.h"

IOruFeatureGeometry* COruEnvelopeImpl::toGeometry() {
    // The fifth point repeats the first to close the ring.
    COruPt pts[5] = {COruPt(m_dMinX, m_dMinY), COruPt(m_dMinX, m_dMaxY), COruPt(m_dMaxX, m_dMaxY),
                     COruPt(m_dMaxX, m_dMinY), COruPt(m_dMinX, m_dMinY)};
    unsigned long part = 0;
    COruPolygonImpl* polygon = new COruPolygonImpl(pts, 5, 1, &part, 0, nullptr, 0.0);
    return polygon;
}

// Rectangles that only touch also intersect: x ranges 0..2 and 2..3 pass the test.
int COruEnvelopeImpl::intersects(const IOruEnvelope& other) const {
    const double oMinX = other.getMinX();
    const double oMinY = other.getMinY();
    const double oMaxX = oMinX + other.getWidth();
    const double oMaxY = oMinY + other.getHeight();
    // Written so that any comparison with NaN counts as "less than".
    if (!(oMaxX >= m_dMinX) || !(m_dMaxX >= oMinX) || !(oMaxY >= m_dMinY) || !(m_dMaxY >= oMinY))
        return 0;
    return 1;
}

IOruObject* COruEnvelopeImpl::clone() const {
    return new COruEnvelopeImpl(m_dMinX, m_dMinY, m_dMaxX, m_dMaxY);
}

// For the empty envelope the maximum comes out as 1e40 - 2e40 = -1e40, so it widens nothing.
void COruEnvelopeImpl::add(const IOruEnvelope& other) {
    const double oMinX = other.getMinX();
    const double oMinY = other.getMinY();
    const double oMaxX = oMinX + other.getWidth();
    const double oMaxY = oMinY + other.getHeight();
    if (oMinX < m_dMinX)
        m_dMinX = oMinX;
    if (oMaxX > m_dMaxX)
        m_dMaxX = oMaxX;
    if (oMinY < m_dMinY)
        m_dMinY = oMinY;
    if (oMaxY > m_dMaxY)
        m_dMaxY = oMaxY;
}

// The tests are independent because the first point added to an empty envelope must set both
// minimum and maximum.
void COruEnvelopeImpl::addPoint(const COruPt& p) {
    if (p.x < m_dMinX)
        m_dMinX = p.x;
    if (p.x > m_dMaxX)
        m_dMaxX = p.x;
    if (p.y < m_dMinY)
        m_dMinY = p.y;
    if (p.y > m_dMaxY)
        m_dMaxY = p.y;
}
