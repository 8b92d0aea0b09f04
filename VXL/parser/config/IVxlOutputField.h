#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// One field of an extract file and the alias it is written under (OUTPUTFIELD).
class IVxlOutputField : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getAlias() = 0;
};
