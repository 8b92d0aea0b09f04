#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// The generalization mode of a map image (IMAGEGENERALIZATION).
class IVxlImageGeneralization : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getMode() = 0;
};
