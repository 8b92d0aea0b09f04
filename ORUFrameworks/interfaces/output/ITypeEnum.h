#pragma once

// The image types an output plug-in writes.
//
// Virtual operations in slot order: two destructors, addRef, release, then
// getCount, getType, getDefaultExt.

#include "IOruRefCnt.h"

class ITypeEnum : public IOruRefCnt {
  public:
    virtual int getCount() = 0;
    // The type name at `index` ("PNG8" ...), null outside 0 .. count - 1.
    virtual const char* getType(int index) = 0;
    // The file extension of a type of this enumeration (without a point),
    // null when the type is not its own.
    virtual const char* getDefaultExt(const char* type) = 0;
};
