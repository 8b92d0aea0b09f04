#pragma once

#include "IVxlDocument.h"

class IVxlEnvironment;
class IVxlMap;

// A service configuration: a MAP with an optional ENVIRONMENT, or a whole
// configuration as Base64 text (type "bin").
class IVxlConfig : public IVxlDocument {
  public:
    // With a reference added, or null.
    virtual IVxlEnvironment* getEnvironment() = 0;
    virtual IVxlMap* getMap() = 0;
    virtual CVxlAttrImpl* getBase64EncodedContent() = 0;
    virtual CVxlAttrImpl* getExt() = 0;
};
