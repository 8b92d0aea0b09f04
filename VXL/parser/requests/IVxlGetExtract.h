#pragma once

#include "IVxlDocument.h"

class COruObjectList;
class IVxlProperties;

// GET_EXTRACT: extracts layers of a service to files.
class IVxlGetExtract : public IVxlDocument {
  public:
    // With a reference added; the properties may be null, the lists never.
    virtual IVxlProperties* getProperties() = 0;
    virtual COruObjectList* getLayers() = 0;
    virtual COruObjectList* getWorkspaces() = 0;
    virtual CVxlAttrImpl* getClip() = 0;
};
