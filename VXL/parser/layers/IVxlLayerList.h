#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;

// The LAYERLIST of a request's map properties: its layer definitions and
// three switches for combining them with the service's layers.
class IVxlLayerList : public IVxlObject {
  public:
    // The LAYERDEF objects in document order, with a reference for the
    // caller (never null).
    virtual COruObjectList* getLayerDefs() = 0;
    virtual CVxlAttrImpl* getOrder() = 0;
    virtual CVxlAttrImpl* getNoDefault() = 0;
    virtual CVxlAttrImpl* getDynamicFirst() = 0;
};
