#pragma once

#include "IVxlGeometry.h"

class COruEnvelopeImpl;
class CVxlAttrImpl;

// A rectangle in map units (ENVELOPE).
class IVxlEnvelope : public IVxlGeometry {
  public:
    // The envelope object with a reference for the caller.
    virtual COruEnvelopeImpl* getOruEnvelope() = 0;
    virtual CVxlAttrImpl* getMinX() = 0;
    virtual CVxlAttrImpl* getMinY() = 0;
    virtual CVxlAttrImpl* getMaxX() = 0;
    virtual CVxlAttrImpl* getMaxY() = 0;
    virtual CVxlAttrImpl* getName() = 0;
    virtual CVxlAttrImpl* getReaspect() = 0;
};
