#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// A coordinate-system element: projection and datum transformation, each by
// id or by text.
class IVxlCoordSys : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getID() = 0;
    // The projection text exactly as given (not escaped).
    virtual CVxlAttrImpl* getString() = 0;
    virtual CVxlAttrImpl* getDatumID() = 0;
    virtual CVxlAttrImpl* getDatumString() = 0;
};
