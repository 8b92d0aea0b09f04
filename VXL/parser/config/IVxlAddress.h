#pragma once

#include "IVxlObject.h"

class COruObjectList;

// An address to geocode (ADDRESS).
class IVxlAddress : public IVxlObject {
  public:
    // The IVxlGCTag objects with a reference for the caller; never null.
    virtual COruObjectList* getGCTags() = 0;
};
