#pragma once

#include "IOruRefCnt.h"

class IInternalRStream;

// The band streams of an image. Virtual operations in slot order, after
// those of IOruRefCnt.
class IInternalRStreamCollection : public IOruRefCnt {
  public:
    virtual int getCount() = 0;
    // The stream at the 0-based index with a reference added; null outside
    // 0 .. count - 1.
    virtual IInternalRStream* get(long index) = 0;
    // The band number the stream reads; -1 outside 0 .. count - 1.
    virtual int getBandNumber(long index) = 0;
};
