#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IOruGeometry;
class IVxlBuffer;
class IVxlCoordSys;

// One filter geometry with its spatial relation (SPATIALFILTER).
class IVxlSpatialFilter : public IVxlObject {
  public:
    virtual IVxlBuffer* getBuffer() = 0;
    virtual IOruGeometry* getGeometry() = 0;
    virtual IVxlCoordSys* getFilterCoordSys() = 0;
    virtual CVxlAttrImpl* getRelation() = 0;
};
