#pragma once

#include "IOruHashedObject.h"

// A hash table of objects found by key.
class IOruHashTable : public IOruObject {
  public:
    virtual int insert(IOruHashedObject* object) = 0;
    virtual int remove(IOruHashedObject* object) = 0;
    // The entry with one reference added, or null.
    virtual IOruHashedObject* search(IOruKey* key) = 0;
    virtual unsigned long tableSize() = 0;
    virtual unsigned long count() = 0;
    virtual void resize(unsigned long size) = 0;
};
