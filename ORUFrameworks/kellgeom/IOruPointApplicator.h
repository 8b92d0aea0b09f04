#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class COruPt;
class IOruCoordSys;

// Transforms points from a source into a target coordinate system
// (interface id 50). Implemented by the coordinate-system library.
class IOruPointApplicator : public IOruObject {
  public:
    // Each returns the number of points converted.
    virtual int apply(COruPt& point) = 0;
    virtual int apply(COruPt* points, int count) = 0;
    // With a reference added.
    virtual IOruCoordSys* getTargetCoordSys() = 0;
    virtual IOruCoordSys* getSourceCoordSys() = 0;
};
