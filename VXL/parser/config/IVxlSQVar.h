#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlField;

// A variable of a stored query (SQVAR).
class IVxlSQVar : public IVxlObject {
  public:
    // The field with a reference for the caller, or null.
    virtual IVxlField* getField() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getPosition() = 0;
};
