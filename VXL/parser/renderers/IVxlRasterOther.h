#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// RASTER_OTHER: the colour of every cell value no other entry takes.
class IVxlRasterOther : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getLabel() = 0;
};
