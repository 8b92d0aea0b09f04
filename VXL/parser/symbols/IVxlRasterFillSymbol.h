#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// RASTERFILLSYMBOL: an area filled with a picture. `image` is a server file
// and is written only when the writer allows server paths.
class IVxlRasterFillSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getImage() = 0;
};
