#pragma once

#include "IVxlDocument.h"

class IVxlCoordSys;

// GET_RASTER_INFO: the values of a raster layer at one point.
class IVxlGetRasterInfo : public IVxlDocument {
  public:
    // With a reference added, or null.
    virtual IVxlCoordSys* getCoordSys() = 0;
    virtual CVxlAttrImpl* getX() = 0;
    virtual CVxlAttrImpl* getY() = 0;
    virtual CVxlAttrImpl* getLayerID() = 0;
    virtual CVxlAttrImpl* getDataframe() = 0;
};
