#pragma once

#include "OruObjectImpl.h"

// Common base of the graphics library's shared objects: images, buffers,
// pens, brushes, fonts, colour tables and graphics. Its only virtual
// operations are the destructors, so derived interfaces keep their own slot
// order. The count starts at 1 and is a plain integer; the last release
// deletes the object.
class CRefCnt : public COruAllocated {
  public:
    CRefCnt() = default;
    CRefCnt(const CRefCnt&) : m_refCount(1) {}
    CRefCnt& operator=(const CRefCnt&) { return *this; }
    virtual ~CRefCnt() = default;

    void addRef() { ++m_refCount; }
    void release() {
        if (--m_refCount == 0)
            delete this;
    }
    int getRefCount() const { return m_refCount; }

  private:
    int m_refCount = 1;
};

// Releases an object of the library held by pointer and nulls the pointer.
template <class T> inline void gRelease(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}
