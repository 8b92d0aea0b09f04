#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class IOruSpatialFilter;

// A walk over the spatial filters of a spatial query (interface id 39).
class IOruSpatialFilterEnum : public IOruObject {
  public:
    // The next filter with a reference added, or null at the end.
    virtual IOruSpatialFilter* next() = 0;
    // Back to the first filter.
    virtual void reset() = 0;
};
