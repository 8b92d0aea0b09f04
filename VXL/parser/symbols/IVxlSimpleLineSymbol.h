#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// SIMPLELINESYMBOL: a line with a dash pattern, caps and joins.
class IVxlSimpleLineSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getWidth() = 0;
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getCapType() = 0;
    virtual CVxlAttrImpl* getJoinType() = 0;
};
