#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// What a service forbids or disables (CAPABILITIES).
class IVxlCapabilities : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getForbidden() = 0;
    virtual CVxlAttrImpl* getDisableGeometry() = 0;
    virtual void setDisableGeometry(COruUString& value) = 0;
};
