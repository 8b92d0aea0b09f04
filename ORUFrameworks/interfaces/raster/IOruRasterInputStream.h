#pragma once

#include "IOruObject.h"
#include "OruRasterIds.h"

class IOruRasterDataBlock;

// A stream of pixel blocks (interface id 104).
//
// Virtual operations in slot order, after those of IOruObject.
class IOruRasterInputStream : public IOruObject {
  public:
    // Nonzero while a further block may come.
    virtual int hasMore() = 0;
    // A new block owned by the caller, or null when none could be made; the
    // stream moves on in either case.
    virtual IOruRasterDataBlock* getData() = 0;
    // 1 in every source.
    virtual long getFetchModes() = 0;
    // 0 in every source; changes nothing.
    virtual long setFetchMode(long mode) = 0;
    // The blocks come again from the first.
    virtual void reset() = 0;
};
