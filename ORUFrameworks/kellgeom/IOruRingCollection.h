#pragma once

#include "IOruObject.h"
#include "OruGeometryIds.h"

class IOruCurve;
class IOruRing;
class COruRingImpl;
class COruPt;

// The rings of a polygon (interface id 34).
class IOruRingCollection : public IOruObject {
  public:
    // Same as getRing.
    virtual IOruCurve* getObject(long i) = 0;
    virtual long getCount() = 0;
    // Holds the ring (reference added), releases the one replaced; 1, or 0
    // when i is out of range.
    virtual int setRing(long i, COruRingImpl* ring) = 0;
    // A new ring copying the points (closed, marked by orientation) placed at
    // i; 1, or 0 when i is out of range or the ring cannot be made.
    virtual int setRingPoints(long i, COruPt* points, long n) = 0;
    // The ring with a reference added; null when out of range or empty.
    virtual IOruRing* getRing(long i) = 0;
    // As setRing for any ring: a ring of another implementation is copied.
    virtual int set(long i, IOruRing* ring) = 0;

    IOruRing* get(long i) { return getRing(i); }
};
