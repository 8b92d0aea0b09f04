#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class IOruEnvelope;

// Base of every geometry: multipoints, polylines, polygons, paths and rings.
class IOruGeometry : public IOruObject {
  public:
    // Every geometry class answers 0.
    virtual long reservedOperation() = 0;
    // The cached envelope with a reference added, calculated on first use;
    // null when the geometry has nothing to cover.
    virtual IOruEnvelope* getEnvelope() = 0;
    // Recalculates the cached envelope after the points changed.
    virtual void updateEnvelope() = 0;
    // 1 when there are no points, paths or rings.
    virtual int isEmpty() = 0;
    // 0 here and for paths and rings; 1 multipoint, 2 polyline, 3 polygon.
    virtual int getType() { return ORU_GEOMETRY_CURVE; }
};
