#pragma once

#include <cstdint>

#include "OruObjectImpl.h"

// Reference-counted base of the drawing and label objects (images, buffers,
// pens, brushes, fonts, colour tables, graphics, font collections, label
// engines) and of the shape records. Its only virtual operations are the
// destructor pair, so every derived interface keeps its own slot order right
// after them. The count is a plain 32-bit integer that starts at 1: holders
// raise it with addRef and lower it with release; the release that brings it
// to 0 deletes the object. Storage goes through the utility allocator.
class CRefCnt : public COruAllocated {
  public:
    CRefCnt() = default;
    // A copy is a new object with its own single holder.
    CRefCnt(const CRefCnt&) : m_refCount(1) {}
    CRefCnt& operator=(const CRefCnt&) { return *this; }
    virtual ~CRefCnt();

    void addRef() { ++m_refCount; }
    void release();
    int32_t getRefCount() const { return m_refCount; }

  private:
    int32_t m_refCount = 1;
};
