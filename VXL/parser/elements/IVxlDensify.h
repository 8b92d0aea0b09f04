#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// A densify tolerance (DENSIFY, FILTERDENSIFY).
class IVxlDensify : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getTolerance() = 0;
};
