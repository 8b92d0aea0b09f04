#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// A field of a geocoding style tied to a layer field (GCFIELD).
class IVxlGCField : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getID() = 0;
    virtual CVxlAttrImpl* getName() = 0;
};
