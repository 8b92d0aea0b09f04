#pragma once

#include "IOruGeometry.h"

class IOruPointCollection;

// Common base of paths and rings (interface id 1). Its one operation is the
// path's: it sits in the same slot whether reached as a curve or a path.
class IOruCurve : public IOruGeometry {
  public:
    // The point collection with a reference added (null when none).
    virtual IOruPointCollection* getPoints() = 0;
};
