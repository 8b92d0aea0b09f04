#pragma once

#include "IVxlDocument.h"

class COruObjectList;
class IVxlProperties;

// GET_IMAGE: draws a map of the service, with request properties and
// optional extra workspaces and layers.
class IVxlGetImage : public IVxlDocument {
  public:
    // With a reference added, or null.
    virtual IVxlProperties* getProperties() = 0;
    // Lists with a reference added (never null).
    virtual COruObjectList* getLayers() = 0;
    virtual COruObjectList* getWorkspaces() = 0;
    virtual CVxlAttrImpl* getShow() = 0;
    virtual CVxlAttrImpl* getAutoResize() = 0;
    virtual CVxlAttrImpl* getDataframe() = 0;
    virtual CVxlAttrImpl* getUseServiceDatum() = 0;
    virtual CVxlAttrImpl* getReturnScale() = 0;
};
