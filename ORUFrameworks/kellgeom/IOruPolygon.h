#pragma once

#include "IOruFeatureGeometry.h"

class IOruPath;
class IOruPathCollection;
class IOruRing;
class IOruRingCollection;

// A feature geometry of rings (interface id 30, type 3).
class IOruPolygon : public IOruFeatureGeometry {
  public:
    int getType() override { return ORU_GEOMETRY_POLYGON; }
    // A polygon answers null to both.
    virtual IOruPath* getPath(long i) = 0;
    virtual IOruPathCollection* getPaths() = 0;
    // The ring with a reference added, or null.
    virtual IOruRing* getRing(long i) = 0;
    // The ring collection with a reference added.
    virtual IOruRingCollection* getRings() = 0;
    // Centroid of the ring of largest area and the sum of the rings' signed
    // areas (holes subtract); cached. Returns 0.
    virtual int getCentroid(double& x, double& y, double& area) = 0;
    // Snaps every ring to the tolerance grid, drops redundant vertices and
    // recalculates the envelope.
    virtual void generalize(double tolerance) = 0;
    // Inserts vertices so that no segment is longer than step. Returns 1, or
    // 0 when refused (densify limits, no memory): then nothing has changed.
    virtual int densify(double step) = 0;
    virtual int ConvertToSgShape(SG_SHAPE shape) = 0;

    void snap(double accuracy) { generalize(accuracy); }
};
