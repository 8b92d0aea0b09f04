#pragma once

#include "IVxlDocument.h"

class IVxlAddress;
class IVxlCoordSys;
class IVxlLayer;

// GET_GEOCODE: matches an address against a layer.
class IVxlGetGeocode : public IVxlDocument {
  public:
    // With a reference added, or null.
    virtual IVxlLayer* getLayer() = 0;
    virtual IVxlAddress* getAddress() = 0;
    virtual IVxlCoordSys* getFeatureCoordSys() = 0;
    virtual CVxlAttrImpl* getMaxCandidates() = 0;
    virtual CVxlAttrImpl* getMinScore() = 0;
    virtual CVxlAttrImpl* getSpellingSensitivity() = 0;
};
