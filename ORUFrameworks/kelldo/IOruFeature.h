#pragma once

#include "IOruRow.h"

class IOruFeatureGeometry;

// A row with a geometry (interface id 8).
class IOruFeature : public IOruRow {
  public:
    // The geometry with a reference added, or null.
    virtual IOruFeatureGeometry* getGeometry() const = 0;
};
