#pragma once

#include "IOruObject.h"
#include "OruRasterIds.h"

class IOruRasterInputStream;

// The per-band streams of a raster (interface id 105).
//
// Virtual operations in slot order, after those of IOruObject.
class IOruRasterInputStreamCollection : public IOruObject {
  public:
    virtual long getCount() = 0;
    // The stream at the 0-based index with a reference added; null outside
    // 0 .. count - 1.
    virtual IOruRasterInputStream* get(long index) = 0;
    // The 1-based band number the stream reads; -1 outside 0 .. count - 1.
    virtual long getBandNumber(long index) = 0;
};
