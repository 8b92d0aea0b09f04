#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlCoordSys;
class IVxlEnvelope;
class IVxlLayerList;
class IVxlScale;

// One data frame of a layout (DATAFRAME).
class IVxlDataframe : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IVxlCoordSys* getFilterCoordSys() = 0;
    virtual IVxlCoordSys* getFeatureCoordSys() = 0;
    virtual IVxlEnvelope* getEnvelope() = 0;
    virtual IVxlScale* getScale() = 0;
    virtual IVxlLayerList* getLayerList() = 0;
    virtual CVxlAttrImpl* getID() = 0;
};
