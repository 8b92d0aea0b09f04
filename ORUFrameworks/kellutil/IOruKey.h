#pragma once

#include "IOruObject.h"

// A hash key: equality and a hash value.
class IOruKey : public IOruObject {
  public:
    // 0 when the keys are equal, nonzero otherwise (no order).
    virtual int compare(IOruKey* other) = 0;
    virtual unsigned long hash() = 0;
};
