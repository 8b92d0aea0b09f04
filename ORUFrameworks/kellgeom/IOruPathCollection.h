#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class IOruCurve;
class IOruPath;
class COruPathImpl;

// The paths of a polyline (interface id 27).
class IOruPathCollection : public IOruObject {
  public:
    // Same as getPath.
    virtual IOruCurve* getObject(long i) = 0;
    virtual long getCount() = 0;
    // Holds the path (reference added), releases the one replaced; 1, or 0
    // when i is out of range.
    virtual int setPath(long i, COruPathImpl* path) = 0;
    // The path with a reference added; null when out of range or empty.
    virtual IOruPath* getPath(long i) = 0;
    // As setPath for any path: a path of another implementation is copied.
    virtual int set(long i, IOruPath* path) = 0;

    IOruPath* get(long i) { return getPath(i); }
};
