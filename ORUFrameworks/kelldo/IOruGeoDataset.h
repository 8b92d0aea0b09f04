#pragma once

#include "IOruDataset.h"

class IOruCoordSys;
class IOruEnvelope;

// A dataset with a location.
class IOruGeoDataset : public IOruDataset {
  public:
    // The extent with a reference added, or null when unknown.
    virtual IOruEnvelope* getExtent() = 0;
    // The coordinate system with a reference added, or null.
    virtual IOruCoordSys* getCoordSys() = 0;
    virtual void setCoordSys(IOruCoordSys* coordSys) = 0;
};
