/*
 * Abstract view of a plain area fill's settings, one modifiable attribute object for each, with
 * nothing for a boundary line.
 */
#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// SIMPLEFILLSYMBOL: an area fill without boundary.
class IVxlSimpleFillSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getColor() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getType() = 0;
    virtual CVxlAttrImpl* getInterval() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
};
