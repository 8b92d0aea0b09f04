#pragma once

#include "IVxlSymbol.h"

class CVxlAttrImpl;

// RASTERMARKERSYMBOL: a picture placed at a point. `image` is a server file
// and is written only when the writer allows server paths.
class IVxlRasterMarkerSymbol : public IVxlSymbol {
  public:
    virtual CVxlAttrImpl* getURL() = 0;
    virtual CVxlAttrImpl* getImage() = 0;
    virtual CVxlAttrImpl* getAntialiasing() = 0;
    virtual CVxlAttrImpl* getTransparency() = 0;
    virtual CVxlAttrImpl* getOverlap() = 0;
    virtual CVxlAttrImpl* getSize() = 0;
    virtual CVxlAttrImpl* getHotSpot() = 0;
    virtual CVxlAttrImpl* getShadow() = 0;
    virtual CVxlAttrImpl* getUseCentroid() = 0;
};
