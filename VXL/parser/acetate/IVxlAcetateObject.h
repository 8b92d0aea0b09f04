#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlCoordSys;

// One OBJECT of an acetate layer: its common attributes, an optional
// coordinate system and exactly one drawable child (point, line, polygon,
// text, scale bar or north arrow).
class IVxlAcetateObject : public IVxlObject {
  public:
    // The drawable child with a reference for the caller, or null.
    virtual IVxlObject* getObject() = 0;
    // The interface id of the drawable child (9057 ... 9063), -1 when none.
    virtual int getObjectType() = 0;
    // With a reference for the caller, or null.
    virtual IVxlCoordSys* getCoordSys() = 0;
    // The element's own attributes, no reference.
    virtual CVxlAttrImpl* getUnits() = 0;
    virtual CVxlAttrImpl* getLower() = 0;
    virtual CVxlAttrImpl* getUpper() = 0;
    virtual CVxlAttrImpl* getAlignment() = 0;
};
