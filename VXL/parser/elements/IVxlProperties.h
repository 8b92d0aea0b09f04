#pragma once

#include "IVxlObject.h"

class IVxlBackground;
class IVxlCoordSys;
class IVxlDensify;
class IVxlDraw;
class IVxlEnvelope;
class IVxlImageGeneralization;
class IVxlImageSize;
class IVxlLayerList;
class IVxlLegend;
class IVxlMapUnits;
class IVxlOutput;

// PROPERTIES of a map configuration or of a request. Each getter returns
// the child with a reference for the caller, or null.
class IVxlProperties : public IVxlObject {
  public:
    virtual IVxlCoordSys* getFeatureCoordSys() = 0;
    virtual IVxlCoordSys* getFilterCoordSys() = 0;
    virtual IVxlLegend* getLegend() = 0;
    virtual IVxlBackground* getBackground() = 0;
    virtual IVxlImageSize* getImageSize() = 0;
    virtual IVxlMapUnits* getMapUnits() = 0;
    // No element fills it: always null.
    virtual IVxlDensify* getFilterDensify() = 0;
    virtual IVxlEnvelope* getEnvelope() = 0;
    virtual IVxlEnvelope* getExtentLimit() = 0;
    virtual IVxlOutput* getOutput() = 0;
    virtual IVxlLayerList* getLayerList() = 0;
    virtual IVxlDraw* getDraw() = 0;
    virtual IVxlImageGeneralization* getImageGeneralization() = 0;
};
