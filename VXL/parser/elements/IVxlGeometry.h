#pragma once

#include "VxlForward.h"

#include "IVxlObject.h"

class IOruGeometry;

// The geometry elements (ENVELOPE, POLYGON, POLYLINE, MULTIPOINT): any of
// them is read through this one call.
class IVxlGeometry : public IVxlObject {
  public:
    virtual int read(xercesc::DOMElement* element) = 0;
    // The data-object geometry with a reference for the caller, or null.
    virtual IOruGeometry* getGeometry() = 0;
};
