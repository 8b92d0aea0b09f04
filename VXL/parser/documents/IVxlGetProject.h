#pragma once

#include "IVxlDocument.h"

class IVxlCoordSys;
class COruObjectList;

// GET_PROJECT: project geometries from one coordinate system to another.
// Object getters add a reference for the caller.
class IVxlGetProject : public IVxlDocument {
  public:
    virtual IVxlCoordSys* getFromCoordSys() = 0;
    virtual IVxlCoordSys* getToCoordSys() = 0;
    virtual COruObjectList* getGeometryList() = 0;
    virtual CVxlAttrImpl* getAccuracy() = 0;
    virtual CVxlAttrImpl* getDensifyTolerance() = 0;
    virtual CVxlAttrImpl* getCompact() = 0;
    virtual CVxlAttrImpl* getEnvelope() = 0;
};
