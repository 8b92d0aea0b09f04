#pragma once

#include "IOruRefCnt.h"
#include "OruRasterIds.h"

class COruUString;

// The colour map of a raster: exact values and value ranges, each with a
// colour and a label, in value order, and an "other" colour for every value
// that no entry matches. Colours are bytes; alpha 255 is opaque. Range kinds
// are the ORU_CMAP_... codes; an exact entry has low == high.
//
// Virtual operations in slot order (after those of IOruRefCnt): the image
// service and separately built sources depend on it.
class IOruRasterColorMap : public IOruRefCnt {
  public:
    virtual long getLookupCount() = 0;
    // 1 and entry `index` in value order; 0 outside 0 .. count - 1.
    virtual int getLookup(long index, double& low, double& high, unsigned char& red,
                          unsigned char& green, unsigned char& blue, unsigned char& alpha,
                          int& kind, COruUString& label) = 0;
    virtual void getOther(unsigned char& red, unsigned char& green, unsigned char& blue,
                          unsigned char& alpha, COruUString& label) = 0;
    // 1 when the map may be edited.
    virtual int canChange() = 0;
    // Removes every entry; the other colour becomes 0, 0, 0, 255 and its
    // label "Out of range".
    virtual void clear() = 0;
    // 1 when added; 0 when an entry already matches `value`.
    virtual int addExact(double value, unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha, COruUString& label) = 0;
    // Appends a range without any check (a kind outside 0 .. 3 becomes 2);
    // 1 when added.
    virtual int addRange(double low, double high, unsigned char red, unsigned char green,
                         unsigned char blue, unsigned char alpha, int kind, COruUString& label) = 0;
    virtual int setOther(unsigned char red, unsigned char green, unsigned char blue,
                         unsigned char alpha, COruUString& label) = 0;
};
