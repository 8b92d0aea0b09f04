#pragma once

// Base of every shared object of the map server: a reference count that a new
// object starts at 1 and that deletes the object when it drops to 0.
class IOruRefCnt {
  public:
    virtual ~IOruRefCnt() {}
    virtual void addRef() = 0;
    virtual void release() = 0;
};
