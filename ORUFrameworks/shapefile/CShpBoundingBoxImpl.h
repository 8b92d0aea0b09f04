#pragma once

#include "IOruEnvelope.h"
#include "OruObjectImpl.h"

// The shapefile library's envelope: header extents and search boxes. All
// four values are 0 at construction.
class CShpBoundingBoxImpl : public TOruObject<IOruEnvelope, ORU_IID_ENVELOPE>,
                            public COruAllocated {
  public:
    CShpBoundingBoxImpl() = default;
    CShpBoundingBoxImpl(double minX, double minY, double maxX, double maxY)
        : m_minX(minX), m_minY(minY), m_maxX(maxX), m_maxY(maxY) {}
    CShpBoundingBoxImpl(const CShpBoundingBoxImpl& other) = default;
    CShpBoundingBoxImpl& operator=(const CShpBoundingBoxImpl& other) = default;

    IOruObject* clone() const override;
    double getHeight() const override { return m_maxY - m_minY; }
    double getWidth() const override { return m_maxX - m_minX; }
    void setHeight(const double& h) override { m_maxY = m_minY + h; }
    void setWidth(const double& w) override { m_maxX = m_minX + w; }
    double getMinX() const override { return m_minX; }
    double getMinY() const override { return m_minY; }
    void setMinX(const double& x) override { m_minX = x; }
    void setMinY(const double& y) override { m_minY = y; }
    double passThrough(const double& v) override { return v; }
    // A polygon of one part: (minX, minY), (minX, maxY), (maxX, maxY),
    // (maxX, minY), (minX, minY).
    IOruFeatureGeometry* toGeometry() override;
    // Edges count as touching.
    int intersects(const IOruEnvelope& other) const override;

    void set(double minX, double minY, double maxX, double maxY) {
        m_minX = minX;
        m_minY = minY;
        m_maxX = maxX;
        m_maxY = maxY;
    }
    double getMaxX() const { return m_maxX; }
    double getMaxY() const { return m_maxY; }

  private:
    double m_minX = 0.0;
    double m_minY = 0.0;
    double m_maxX = 0.0;
    double m_maxY = 0.0;
};
