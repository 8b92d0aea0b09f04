#pragma once

#include "IOruKey.h"

// An object stored in a hash table under its key.
class IOruHashedObject : public IOruObject {
  public:
    // 0 when this object's key equals `key`.
    virtual int compare(IOruKey* key) = 0;
    // This object's key with one reference added.
    virtual IOruKey* key() = 0;
};
