#pragma once

// A buffer's colour table as an output plug-in reads it.
//
// Virtual operations in slot order: two destructors, addRef, release, then
// getCount, getColor.

#include "IOruRefCnt.h"

class IColorTable : public IOruRefCnt {
  public:
    virtual int getCount() = 0;
    // Fills the four bytes of entry `index` and answers 1; outside
    // 0 .. count - 1 sets all four to 0 and answers 0.
    virtual int getColor(int index, unsigned char& alpha, unsigned char& red, unsigned char& green,
                         unsigned char& blue) = 0;
};
