/*
 * Collects geometries and turns them into one buffer polygon on request. The list holds what was
 * added until destruction, so buildBuffer can be called again after more additions. Smoothing is
 * an optional last step whose result has to prove itself before it replaces the plain buffer.
 */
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
    TOruRef<IOruFeatureGeometry> result(bufferGeometry(m_pGeometries, m_dDistance));
    TOruRef<IOruPolygon> polygon = oruQuery<IOruPolygon>(result.get(), ORU_IID_POLYGON);
    if (!polygon || polygon->isEmpty())
        return nullptr;
    if (m_dSmoothEdges > 0.0 && std::isfinite(m_dSmoothEdges)) {
        // Smooth a copy so that a step too coarse for the outline leaves the
        // buffer as it was instead of nothing.
        TOruRef<IOruObject> copy(polygon->clone());
        TOruRef<IOruPolygon> smoothed = oruQuery<IOruPolygon>(copy.get(), ORU_IID_POLYGON);
        if (smoothed) {
            smoothed->generalize(m_dSmoothEdges);
            double x = 0, y = 0, area = 0;
            // getCentroid answers 0 for success. Requiring a positive area also rejects an outline
            // that collapsed to a line, and the unsmoothed polygon is returned then.
            if (!smoothed->isEmpty() && smoothed->getCentroid(x, y, area) == 0 && area > 0.0)
                polygon = std::move(smoothed);
        }
    }
    return polygon.take();
}
