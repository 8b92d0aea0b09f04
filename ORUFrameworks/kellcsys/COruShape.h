#pragma once

#include "OruGeometryIds.h"

// A reference-counted holder of one shape of the shape-geometry library (the
// polygonal GCS horizon kept for fast clipping). The shape handle lives in a
// heap cell; the holder frees both when the last reference goes.
class COruShape {
  public:
    // Takes the cell over (null allowed).
    explicit COruShape(SG_SHAPE* cell) : m_pCell(cell) {}
    COruShape(const COruShape&) = delete;
    COruShape& operator=(const COruShape&) = delete;
    virtual ~COruShape();

    virtual COruShape* addRef() {
        ++m_nRefCount;
        return this;
    }
    virtual void release() {
        if (--m_nRefCount == 0)
            delete this;
    }
    // Stand in where other objects have queryInterface and clone.
    virtual void* reserved1() { return nullptr; }
    virtual void* reserved2() { return nullptr; }

    SG_SHAPE* getShape() const { return m_pCell; }
    int getRefCount() const { return m_nRefCount; }

  private:
    int m_nRefCount = 1;
    SG_SHAPE* m_pCell;
};
