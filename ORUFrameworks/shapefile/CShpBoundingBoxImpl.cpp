/*
 * Gives the bounding box its copy, its outline as a closed five-point polygon and its overlap
 * test.
 */
#include "CShpBoundingBoxImpl.h"

#include "COruPolygonImpl.h"
#include "COruPt.h"

IOruObject* CShpBoundingBoxImpl::clone() const {
    return new CShpBoundingBoxImpl(*this);
}

IOruFeatureGeometry* CShpBoundingBoxImpl::toGeometry() {
    COruPt pts[5] = {COruPt(m_minX, m_minY), COruPt(m_minX, m_maxY), COruPt(m_maxX, m_maxY),
                     COruPt(m_maxX, m_minY), COruPt(m_minX, m_minY)};
    unsigned long part = 0;
    return new COruPolygonImpl(pts, 5, 1, &part, 0, nullptr, 0.0);
}

// The other box's far edges come from minimum plus size. Boxes of x 0 to 10 and 10 to 20 meet, as
// 10 <= 10.
int CShpBoundingBoxImpl::intersects(const IOruEnvelope& other) const {
    const double oMinX = other.getMinX();
    const double oMinY = other.getMinY();
    return (oMinX + other.getWidth() >= m_minX && oMinX <= m_maxX &&
            oMinY + other.getHeight() >= m_minY && oMinY <= m_maxY)
               ? 1
               : 0;
}
