#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;

// The data a layer draws (DATASET): a dataset of a named workspace, or the
// dataset of another layer of the same service.
class IVxlDataset : public IVxlObject {
  public:
    // The PARTITION objects with a reference for the caller (never null).
    virtual COruObjectList* getPartitions() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getWorkspace() = 0;
    virtual CVxlAttrImpl* getFromLayer() = 0;
    virtual CVxlAttrImpl* getDescription() = 0;
    // The showcolormaplegend switch.
    virtual CVxlAttrImpl* getShowRendererInLegend() = 0;
};
