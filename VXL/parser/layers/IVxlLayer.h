#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;
class IVxlCoordSys;
class IVxlDataset;
class IVxlDensify;
class IVxlImageProperties;
class IVxlQuery;
class IVxlRenderer;

// One layer of a map service (LAYER, or the TARGETLAYER of a buffer): a
// feature-class, acetate or image layer, or in a query request a reference
// to a service layer by id or name.
class IVxlLayer : public IVxlObject {
  public:
    // Child objects with a reference for the caller, or null.
    virtual IVxlDataset* getDataset() = 0;
    virtual IVxlQuery* getQuery() = 0;
    virtual IVxlCoordSys* getCoordSys() = 0;
    virtual IVxlDensify* getDensify() = 0;
    virtual IVxlRenderer* getRenderer() = 0;
    virtual IVxlImageProperties* getImageProperties() = 0;
    // The layer extensions and the acetate objects, with a reference for the
    // caller (never null).
    virtual COruObjectList* getExtensions() = 0;
    virtual COruObjectList* getObjects() = 0;
    // The layer's own attributes, no reference. Name and id are kept escaped
    // for XML.
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getID() = 0;
    virtual CVxlAttrImpl* getVisible() = 0;
    virtual CVxlAttrImpl* getMinScale() = 0;
    virtual CVxlAttrImpl* getMaxScale() = 0;
    virtual CVxlAttrImpl* getIgnoreScaleForQuery() = 0;
};
