#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;
class IVxlProperties;

// The MAP of a service configuration: properties, workspaces and layers.
class IVxlMap : public IVxlObject {
  public:
    // With a reference for the caller, or null.
    virtual IVxlProperties* getProperties() = 0;
    // The workspace and layer objects with a reference for the caller (never
    // null).
    virtual COruObjectList* getWorkspaces() = 0;
    virtual COruObjectList* getLayers() = 0;
    virtual CVxlAttrImpl* getDynamic() = 0;
    virtual CVxlAttrImpl* getDynamicFeature() = 0;
};
