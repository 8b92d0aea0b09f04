#pragma once

#include "COruPt.h"
#include "IOruEnvelope.h"
#include "OruObjectImpl.h"

// The envelope of the geometry library. The empty envelope is
// minX = minY = 1e40, maxX = maxY = -1e40; it overlaps nothing and adding
// it changes nothing.
class COruEnvelopeImpl : public TOruObject<IOruEnvelope, ORU_IID_ENVELOPE>, public COruAllocated {
  public:
    static constexpr double EMPTY_MIN = 1e40;
    static constexpr double EMPTY_MAX = -1e40;

    COruEnvelopeImpl() = default;
    COruEnvelopeImpl(const double& xmin, const double& ymin, const double& xmax, const double& ymax)
        : m_dMinX(xmin), m_dMinY(ymin), m_dMaxX(xmax), m_dMaxY(ymax) {}
    // Copies the four values; the count of the copy starts at 1.
    COruEnvelopeImpl(const COruEnvelopeImpl& other) = default;
    // Copies the four values only.
    COruEnvelopeImpl& operator=(const COruEnvelopeImpl& other) = default;

    double getHeight() const override { return m_dMaxY - m_dMinY; }
    double getWidth() const override { return m_dMaxX - m_dMinX; }
    void setHeight(const double& h) override { m_dMaxY = m_dMinY + h; }
    void setWidth(const double& w) override { m_dMaxX = m_dMinX + w; }
    double getMinX() const override { return m_dMinX; }
    double getMinY() const override { return m_dMinY; }
    void setMinX(const double& x) override { m_dMinX = x; }
    void setMinY(const double& y) override { m_dMinY = y; }
    double passThrough(const double& v) override { return v; }
    IOruFeatureGeometry* toGeometry() override;
    int intersects(const IOruEnvelope& other) const override;
    IOruObject* clone() const override;

    // Stores the four values unchanged (no ordering, no check).
    void set(const double& xmin, const double& ymin, const double& xmax, const double& ymax) {
        m_dMinX = xmin;
        m_dMinY = ymin;
        m_dMaxX = xmax;
        m_dMaxY = ymax;
    }
    // Widens this envelope to the union of both.
    void add(const IOruEnvelope& other);
    // Widens this envelope to cover p.
    void addPoint(const COruPt& p);
    // Back to the empty envelope.
    void setEmpty() { set(EMPTY_MIN, EMPTY_MIN, EMPTY_MAX, EMPTY_MAX); }

    double getMaxX() const { return m_dMaxX; }
    double getMaxY() const { return m_dMaxY; }

  private:
    double m_dMinX = EMPTY_MIN;
    double m_dMinY = EMPTY_MIN;
    double m_dMaxX = EMPTY_MAX;
    double m_dMaxY = EMPTY_MAX;
};
