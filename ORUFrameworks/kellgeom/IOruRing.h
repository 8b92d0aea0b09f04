#pragma once

#include "IOruPath.h"

// A closed path that knows its orientation (interface id 33).
class IOruRing : public IOruPath {
  public:
    // The linked exterior ring with a reference added, or null.
    virtual IOruRing* getExteriorRing() = 0;
    // The hole mark.
    virtual int isHole() = 0;
    // 0 with centroid and signed area (positive clockwise); 1 fewer than
    // three points; 2 zero area (area set to 0, x and y untouched); 3 no
    // point collection.
    virtual int getCentroid(double& x, double& y, double& area) = 0;
};
