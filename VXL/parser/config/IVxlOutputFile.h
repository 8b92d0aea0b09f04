#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;

// The file a layer is extracted into and its fields (OUTPUTFILE).
class IVxlOutputFile : public IVxlObject {
  public:
    // The IVxlOutputField objects, with a reference for the caller.
    virtual COruObjectList* getOutputFields() = 0;
    virtual CVxlAttrImpl* getFile() = 0;
};
