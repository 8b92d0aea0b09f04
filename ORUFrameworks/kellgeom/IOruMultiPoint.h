#pragma once

#include "IOruFeatureGeometry.h"

class IOruPoint;
class IOruPointCollection;

// Loose points (interface id 23, type 1).
class IOruMultiPoint : public IOruFeatureGeometry {
  public:
    int getType() override { return ORU_GEOMETRY_MULTIPOINT; }
    // A new point object for point i, or null.
    virtual IOruPoint* getPoint(long i) = 0;
    // The point collection with a reference added.
    virtual IOruPointCollection* getPoints() = 0;
    // Fills a shape of the shape-geometry library; the library's code.
    virtual int ConvertToSgShape(SG_SHAPE shape) = 0;
};
