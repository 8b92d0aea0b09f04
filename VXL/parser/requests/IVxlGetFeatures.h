#pragma once

#include "IVxlDocument.h"

class COruObjectList;
class IVxlFeatureSize;
class IVxlLayer;
class IVxlQuery;

// GET_FEATURES: the features of one layer selected by one query.
class IVxlGetFeatures : public IVxlDocument {
  public:
    // Object getters answer with a reference added, or null.
    virtual IVxlLayer* getLayer() = 0;
    // With a reference added (never null).
    virtual COruObjectList* getWorkspaces() = 0;
    virtual IVxlQuery* getQuery() = 0;
    virtual IVxlFeatureSize* getFeatureSize() = 0;
    virtual CVxlAttrImpl* getFeatureLimit() = 0;
    virtual CVxlAttrImpl* getBeginRecord() = 0;
    virtual CVxlAttrImpl* getOutputMode() = 0;
    virtual CVxlAttrImpl* getGeometry() = 0;
    virtual CVxlAttrImpl* getAttributes() = 0;
    virtual CVxlAttrImpl* getEnvelope() = 0;
    virtual CVxlAttrImpl* getGlobalEnvelope() = 0;
    virtual CVxlAttrImpl* getCompact() = 0;
    virtual CVxlAttrImpl* getCheckESC() = 0;
    virtual CVxlAttrImpl* getSkipFeatures() = 0;
    virtual CVxlAttrImpl* getDataframe() = 0;
    virtual CVxlAttrImpl* getUseServiceDatum() = 0;
};
