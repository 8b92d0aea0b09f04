#pragma once

#include "COruPt.h"
#include "IOruPoint.h"
#include "OruObjectImpl.h"

// A point object; answers 28 and 24 only (a point is not a geometry).
class COruPointImpl : public TOruObject<IOruPoint, ORU_IID_POINT>, public COruAllocated {
  public:
    COruPointImpl() = default;
    explicit COruPointImpl(const COruPt& p) : m_dX(p.x), m_dY(p.y) {}
    COruPointImpl(double x, double y) : m_dX(x), m_dY(y) {}
    COruPointImpl(const COruPointImpl& other) = default;

    double getX() const override { return m_dX; }
    double getY() const override { return m_dY; }
    void setX(const double& x) override { m_dX = x; }
    void setY(const double& y) override { m_dY = y; }
    IOruObject* clone() const override { return new COruPointImpl(m_dX, m_dY); }

    // Copy x and y; the count stays.
    COruPointImpl& operator=(const COruPointImpl& other) {
        m_dX = other.m_dX;
        m_dY = other.m_dY;
        return *this;
    }
    COruPointImpl& operator=(const IOruPoint& other) {
        m_dX = other.getX();
        m_dY = other.getY();
        return *this;
    }
    COruPointImpl& operator+=(const COruPointImpl& o) {
        m_dX += o.m_dX;
        m_dY += o.m_dY;
        return *this;
    }
    COruPointImpl& operator-=(const COruPointImpl& o) {
        m_dX -= o.m_dX;
        m_dY -= o.m_dY;
        return *this;
    }
    // A component is divided only when the divisor's has |value| > 1e-15.
    COruPointImpl& operator/=(const COruPointImpl& o);

  private:
    double m_dX = 0.0;
    double m_dY = 0.0;
};

// out = (round(value.x, step.x), round(value.y, step.y)), with the map
// units' rounding to a step.
void snapPoint(IOruPoint& value, IOruPoint& step, IOruPoint& out);
