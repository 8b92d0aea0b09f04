#pragma once

#include "IOruRefCnt.h"

class DirectMemoryHolder;

// A stream of pixel blocks of a MrSID or JPEG 2000 image. Virtual operations
// in slot order, after those of IOruRefCnt.
class IInternalRStream : public IOruRefCnt {
  public:
    virtual long getFetchModes() = 0;
    virtual void reset() = 0;
    virtual long setFetchMode(long mode) = 0;
    // The pixel code of the blocks (3: one byte a sample; 7: red, green,
    // blue, alpha bytes).
    virtual int getPixelDepth() = 0;
    // The size of the block in cells of the stream's magnification.
    virtual void getBlockSize(long* width, long* height) = 0;
    // The next block (one reference for the caller) with its upper-left
    // column and row and its size in cells of the magnification, or null;
    // the stream ends either way.
    virtual DirectMemoryHolder* getData(long* x, long* y, long* width, long* height) = 0;
    virtual int hasMore() = 0;
};
