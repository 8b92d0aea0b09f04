/*
 * Lets a caller reach the seven placement attributes of a label renderer without knowing whether
 * its symbol is fixed or chosen by value.
 */
#pragma once

#include "IVxlRenderer.h"

class CVxlAttrImpl;

// The placement attributes both label renderers share.
class IVxlLabelRenderer : public IVxlRenderer {
  public:
    virtual CVxlAttrImpl* getFeatureWeight() = 0;
    virtual CVxlAttrImpl* getLabelWeight() = 0;
    virtual CVxlAttrImpl* getLabelBufferRatio() = 0;
    virtual CVxlAttrImpl* getLabelPriorities() = 0;
    virtual CVxlAttrImpl* getRotationalAngles() = 0;
    virtual CVxlAttrImpl* getHowManyLabels() = 0;
    virtual CVxlAttrImpl* getLineLabelPosition() = 0;
};
