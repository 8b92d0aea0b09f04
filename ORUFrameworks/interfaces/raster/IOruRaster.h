#pragma once

#include "IOruObject.h"
#include "OruRasterIds.h"

class IOruRasterInputStream;
class IOruRasterInputStreamCollection;

// The result of a raster search (interface id 103 for the GDAL raster).
//
// Virtual operations in slot order, after those of IOruObject.
class IOruRaster : public IOruObject {
  public:
    // One stream per band, with raw pixel values (reference added), or null.
    virtual IOruRasterInputStreamCollection* getStreams() = 0;
    // A stream of red, green, blue, alpha blocks (ORU_PIXEL_RGBA) with any
    // colour map applied (reference added), or null.
    virtual IOruRasterInputStream* getRGBStream() = 0;
};
