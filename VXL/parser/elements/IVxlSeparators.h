#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;
// The coordinate and tuple separators of coordinate texts (SEPARATORS).
class IVxlSeparators : public IVxlObject {
  public:
    virtual CVxlAttrImpl* getCS() = 0;
    virtual CVxlAttrImpl* getTS() = 0;
};
