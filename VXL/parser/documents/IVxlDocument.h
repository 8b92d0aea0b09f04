#pragma once

#include "IVxlObject.h"

class CVxlAttrImpl;

// Base of every parsed request, administration command and configuration.
// getType answers the id of the document's own interface (9003 to 9014).
class IVxlDocument : public IVxlObject {
  public:
    virtual int getType() = 0;
    // Protocol version and separators the document was read with; pointers to
    // members of the document (no reference added).
    virtual CVxlAttrImpl* getVersion() = 0;
    virtual CVxlAttrImpl* getCSeparator() = 0;
    virtual CVxlAttrImpl* getTSeparator() = 0;
};
