#pragma once

#include "IOruGeometry.h"

class IOruPolygon;

// Geometry held by a feature: multipoint, polyline or polygon.
class IOruFeatureGeometry : public IOruGeometry {
  public:
    // Number of points (multipoint), paths (polyline) or rings (polygon).
    virtual long getCount() = 0;
    // A new geometry (one reference for the caller) holding the part of this
    // geometry inside the polygon, or null.
    virtual IOruFeatureGeometry* intersect(IOruPolygon* other) = 0;
    // A new geometry holding the part inside the rectangle, or null.
    virtual IOruFeatureGeometry* clip(IOruEnvelope* rect) = 0;
};
