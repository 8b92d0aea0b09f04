#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
class IVxlQuery;

// A buffer zone around the features a query selects (BUFFER).
class IVxlBuffer : public IVxlObject {
  public:
    // The TARGETLAYER's layer object (answers the layer interface, 9087)
    // with a reference for the caller, or null.
    virtual IVxlObject* getTargetLayer() = 0;
    virtual IVxlQuery* getQuery() = 0;
    virtual CVxlAttrImpl* getDistance() = 0;
    virtual CVxlAttrImpl* getSmoothEdges() = 0;
    virtual CVxlAttrImpl* getBufferUnits() = 0;
    virtual CVxlAttrImpl* getProject() = 0;
};
