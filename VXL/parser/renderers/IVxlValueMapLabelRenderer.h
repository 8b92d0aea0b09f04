#pragma once

#include "IVxlLabelRenderer.h"

class COruObjectList;
class IVxlOther;

// VALUEMAPLABELRENDERER: labels whose symbol is chosen by the lookup field.
class IVxlValueMapLabelRenderer : public IVxlLabelRenderer {
  public:
    virtual COruObjectList* getExacts() = 0;
    virtual COruObjectList* getRanges() = 0;
    virtual IVxlOther* getOther() = 0;
    virtual CVxlAttrImpl* getLookupField() = 0;
    virtual CVxlAttrImpl* getLabelField() = 0;
};
