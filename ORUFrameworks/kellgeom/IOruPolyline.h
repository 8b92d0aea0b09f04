#pragma once

#include "IOruFeatureGeometry.h"

class IOruPath;
class IOruPathCollection;

// A feature geometry of paths (interface id 31, type 2).
class IOruPolyline : public IOruFeatureGeometry {
  public:
    int getType() override { return ORU_GEOMETRY_POLYLINE; }
    // The path with a reference added, or null.
    virtual IOruPath* getPath(long i) = 0;
    // The path collection with a reference added, or null.
    virtual IOruPathCollection* getPaths() = 0;
    // Snaps every path to the tolerance grid, drops redundant vertices and
    // recalculates the envelope.
    virtual void generalize(double tolerance) = 0;
    // Inserts vertices so that no segment is longer than step. Returns 1, or
    // 0 when refused (the point count would pass the densify limits, or no
    // memory): then nothing has changed.
    virtual int densify(double step) = 0;
    virtual int ConvertToSgShape(SG_SHAPE shape) = 0;

    // Snapping to an accuracy grid is generalization.
    void snap(double accuracy) { generalize(accuracy); }
};
