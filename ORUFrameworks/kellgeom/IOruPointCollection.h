#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class IOruPoint;
class IOruPointApplicator;

// The vertices of a multipoint or path (interface id 29).
class IOruPointCollection : public IOruObject {
  public:
    // A new point (one reference for the caller), null when i is out of range.
    virtual IOruPoint* getPoint(long i) = 0;
    // 1 and the coordinates; 0 when i is out of range (outputs untouched).
    virtual int getXY(long i, double* x, double* y) = 0;
    virtual long getCount() = 0;
    // Hands the points to the applicator's array form, which transforms them
    // in place; returns what that gives (the number of points converted).
    virtual int apply(IOruPointApplicator* applicator) = 0;

    // Same as getXY with references.
    int getPoint(long i, double& x, double& y) { return getXY(i, &x, &y); }
};
