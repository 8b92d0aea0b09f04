#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// MAPUNITS of a configuration's map properties.
class IVxlMapUnits : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getUnits() = 0;
};
