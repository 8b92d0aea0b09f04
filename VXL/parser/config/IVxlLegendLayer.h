#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// One layer listed in a legend (LAYER of LEGEND/LAYERS).
class IVxlLegendLayer : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getID() = 0;
};
