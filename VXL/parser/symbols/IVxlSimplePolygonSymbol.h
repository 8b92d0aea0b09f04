/*
 * Abstract view of a bounded area's settings, split into a fill group and a boundary group of
 * attribute objects, with a few that belong to neither.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// SIMPLEPOLYGONSYMBOL: an area with a fill and a boundary line.
class IVxlSimplePolygonSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getFillColor() = 0;
    virtual CVxlAttrImpl* getFillType() = 0;
    virtual CVxlAttrImpl* getFillInterval() = 0;
    virtual CVxlAttrImpl* getFillTransparency() = 0;
    virtual CVxlAttrImpl* getBoundaryWidth() = 0;
    virtual CVxlAttrImpl* getBoundaryColor() = 0;
    virtual CVxlAttrImpl* getBoundaryType() = 0;
    virtual CVxlAttrImpl* getBoundaryCapType() = 0;
    virtual CVxlAttrImpl* getBoundaryJoinType() = 0;
    virtual CVxlAttrImpl* getBoundaryTransparency() = 0;
    virtual CVxlAttrImpl* getBoundary() = 0;
    // Stands beside the fill's and the boundary's transparency, so code that changes one must
    // choose among three getters.
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
};
