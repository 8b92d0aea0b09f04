#include "COruFeatureBuffer.h"

#include <cmath>

#include "IOruFeatureGeometry.h"
#include "IOruPolygon.h"
#include "kellgeomops.h"

COruFeatureBuffer::COruFeatureBuffer(OruFeatureType type, double distance, double smoothEdges)
    : m_nType(type), m_dDistance(distance), m_dSmoothEdges(smoothEdges),
      m_pGeometries(new COruObjectList()) {}

COruFeatureBuffer::~COruFeatureBuffer() {
    oruRelease(m_pGeometries);
}

void COruFeatureBuffer::addFeature(IOruFeatureGeometry* geometry) {
    if (geometry && m_pGeometries)
        m_pGeometries->add(geometry);
}

IOruPolygon* COruFeatureBuffer::buildBuffer() {
    if (!m_pGeometries || m_pGeometries->isEmpty() || !std::isfinite(m_dDistance))
        return nullptr;
    IOruFeatureGeometry* result = bufferGeometry(m_pGeometries, m_dDistance);
    if (!result)
        return nullptr;
    IOruObject* asPolygon = result->queryInterface(ORU_IID_POLYGON);
    result->release();
    IOruPolygon* polygon = asPolygon ? dynamic_cast<IOruPolygon*>(asPolygon) : nullptr;
    if (!polygon) {
        if (asPolygon)
            asPolygon->release();
        return nullptr;
    }
    if (polygon->isEmpty()) {
        polygon->release();
        return nullptr;
    }
    if (m_dSmoothEdges > 0.0 && std::isfinite(m_dSmoothEdges)) {
        // Smooth a copy so that a step too coarse for the outline leaves the
        // buffer as it was instead of nothing.
        IOruObject* copy = polygon->clone();
        IOruPolygon* smoothed = copy ? dynamic_cast<IOruPolygon*>(copy) : nullptr;
        if (smoothed) {
            smoothed->generalize(m_dSmoothEdges);
            double x = 0, y = 0, area = 0;
            if (!smoothed->isEmpty() && smoothed->getCentroid(x, y, area) == 0 && area > 0.0) {
                polygon->release();
                polygon = smoothed;
            } else {
                smoothed->release();
            }
        } else if (copy) {
            copy->release();
        }
    }
    return polygon;
}
