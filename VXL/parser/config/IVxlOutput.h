#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// Where a map (or extract) and its legend are written (OUTPUT). The file and
// URL attributes are only read when the service lets requests choose them.
class IVxlOutput : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getMethod() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getPath() = 0;
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getBaseURL() = 0;
    virtual CVxlAttrImpl* getLegendName() = 0;
    virtual CVxlAttrImpl* getLegendPath() = 0;
    virtual CVxlAttrImpl* getLegendURL() = 0;
    virtual CVxlAttrImpl* getLegendBaseURL() = 0;
};
