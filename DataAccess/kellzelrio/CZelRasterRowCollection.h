#pragma once

#include "OruObjectImpl.h"

class ZelRasterRowImpl;

// The raster rows of a dataset, kept in raster id order (sorted when first
// asked after an addition). Each row is held by a reference. Rows are never
// removed while the collection lives.
class CZelRasterRowCollection : public COruAllocated {
  public:
    // A capacity of 0 means 16.
    explicit CZelRasterRowCollection(unsigned capacity = 0);
    ~CZelRasterRowCollection();
    CZelRasterRowCollection(const CZelRasterRowCollection&) = delete;
    CZelRasterRowCollection& operator=(const CZelRasterRowCollection&) = delete;

    // Appends the row with a reference added (null is ignored). When the
    // array cannot grow the loss is logged and the collection stays as it
    // was.
    void add(ZelRasterRowImpl* row);
    unsigned getCount() const { return m_rows ? m_count : 0; }
    // The row at `index` in raster id order, with a reference added; null
    // past the end.
    ZelRasterRowImpl* get(unsigned index);
    // The row of that raster id (reference added) and its position in
    // raster id order, or null and -1.
    ZelRasterRowImpl* findByID(long rasterId, long& index);

  private:
    void sort();

    unsigned m_capacity = 0;
    unsigned m_count = 0;
    ZelRasterRowImpl** m_rows = nullptr;
    bool m_sorted = true;
};
