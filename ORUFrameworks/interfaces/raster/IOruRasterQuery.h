#pragma once

#include "IOruSpatialQuery.h"
#include "OruRasterIds.h"

class IOruCoordSys;

// The raster search request: a spatial query with an output size in pixels,
// a pixel window and a switch that says whether the spatial filters (the
// area of the draw in map coordinates) or the pixel window give the area.
// The where clause is the engine source's attribute condition on the raster
// table; the GDAL source reads it as its display-band list ("3,2,1").
//
// Virtual operations in slot order, after those of IOruSpatialQuery.
class IOruRasterQuery : public IOruSpatialQuery {
  public:
    // The system of the filter geometries, with a reference added.
    virtual IOruCoordSys* getCoordSys() = 0;
    virtual void setPixelWindow(long x, long y, long width, long height) = 0;
    virtual void getPixelWindow(long& x, long& y, long& width, long& height) = 0;
    // 1: the spatial filters give the area; 0: the pixel window does.
    virtual void setUseSpatialFilters(int use) = 0;
    virtual int getUseSpatialFilters() = 0;
    // Output size in pixels of the searched area; a width or height below 1
    // makes every source answer nothing.
    virtual void setSize(long width, long height) = 0;
    virtual void getSize(long& width, long& height) = 0;

    // The image service's name for setSize.
    void setOutputSize(long width, long height) { setSize(width, height); }
};
