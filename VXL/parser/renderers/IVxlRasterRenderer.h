#pragma once

#include "IVxlRenderer.h"

class COruObjectList;
class IVxlRasterOther;

// RASTER_RENDERER: the colours of the cell values of an image layer.
class IVxlRasterRenderer : public IVxlRenderer {
  public:
    // The RASTER_EXACT and RASTER_RANGE entries, each list with a reference added.
    virtual COruObjectList* getExacts() = 0;
    virtual COruObjectList* getRanges() = 0;
    // The RASTER_OTHER entry with a reference added, or null.
    virtual IVxlRasterOther* getOther() = 0;
};
