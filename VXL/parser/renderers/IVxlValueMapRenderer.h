#pragma once

#include "IVxlRenderer.h"

class COruObjectList;
class CVxlAttrImpl;
class IVxlOther;

// VALUEMAPRENDERER: a symbol chosen by the value of the lookup field.
class IVxlValueMapRenderer : public IVxlRenderer {
  public:
    // The EXACT and RANGE entries in reading order, each list with a reference added.
    virtual COruObjectList* getExacts() = 0;
    virtual COruObjectList* getRanges() = 0;
    // The OTHER entry with a reference added, or null.
    virtual IVxlOther* getOther() = 0;
    virtual CVxlAttrImpl* getLookupField() = 0;
};
