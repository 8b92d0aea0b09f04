#pragma once

#include "IVxlLayerExtension.h"

class COruObjectList;

// The geocoding extension of a layer (EXTENSION with a GCSTYLE).
class IVxlLayerGCExtension : public IVxlLayerExtension {
  public:
    // The IVxlGCField objects with a reference for the caller; never null.
    virtual COruObjectList* getGCFields() = 0;
    virtual CVxlAttrImpl* getStyleName() = 0;
    virtual CVxlAttrImpl* getSpellingSensitivity() = 0;
    virtual CVxlAttrImpl* getSideOffset() = 0;
    virtual CVxlAttrImpl* getSideOffsetUnits() = 0;
    virtual CVxlAttrImpl* getEndOffset() = 0;
};
