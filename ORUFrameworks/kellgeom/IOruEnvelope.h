#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class IOruFeatureGeometry;

// Axis-aligned rectangle (interface id 6). The maxima are read as
// getMinX() + getWidth() and getMinY() + getHeight().
class IOruEnvelope : public IOruObject {
  public:
    virtual double getHeight() const = 0;
    virtual double getWidth() const = 0;
    virtual void setHeight(const double& h) = 0;
    virtual void setWidth(const double& w) = 0;
    virtual double getMinX() const = 0;
    virtual double getMinY() const = 0;
    // Changes the minimum only; the maximum stays.
    virtual void setMinX(const double& x) = 0;
    virtual void setMinY(const double& y) = 0;
    // Returns v unchanged.
    virtual double passThrough(const double& v) = 0;
    // A new polygon of the rectangle's five points; one reference for the caller.
    virtual IOruFeatureGeometry* toGeometry() = 0;
    // 1 when both rectangles share a point (edges included), else 0.
    virtual int intersects(const IOruEnvelope& other) const = 0;
};
