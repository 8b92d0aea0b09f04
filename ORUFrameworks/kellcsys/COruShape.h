#pragma once

#include "CRefCnt.h"
#include "OruGeometryIds.h"

// A reference-counted holder of one shape of the shape-geometry library (the
// polygonal GCS horizon kept for fast clipping). The shape handle lives in a
// heap cell; the holder frees both when the last reference goes. Counted by
// the utility library's reference-count base, like the other shared records.
class COruShape : public CRefCnt {
  public:
    // Takes the cell over (null allowed).
    explicit COruShape(SG_SHAPE* cell) : m_pCell(cell) {}
    COruShape(const COruShape&) = delete;
    COruShape& operator=(const COruShape&) = delete;
    ~COruShape() override;

    SG_SHAPE* getShape() const { return m_pCell; }

  private:
    SG_SHAPE* m_pCell;
};
