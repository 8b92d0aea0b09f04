#pragma once

#include "IOruQuery.h"

class IOruSpatialFilter;
class IOruSpatialFilterEnum;

// A query with spatial filters (interface id 40).
class IOruSpatialQuery : public IOruQuery {
  public:
    // Appends the filter; the query holds its own reference (null ignored).
    virtual void addSpatialFilter(IOruSpatialFilter* filter) = 0;
    // A new walk over the filters (one reference for the caller), or null.
    virtual IOruSpatialFilterEnum* getSpatialFilters() = 0;
    // 1: the returned shapes are cut to the filter area.
    virtual void setClip(int clip) = 0;
    virtual int getClip() const = 0;
};
