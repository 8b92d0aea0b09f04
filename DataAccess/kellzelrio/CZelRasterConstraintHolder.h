#pragma once

#include <vector>

#include "IOruRefCnt.h"
#include "OruObjectImpl.h"

class ZelRasterRowImpl;
struct ZE_RASCONSTRAINT;

// The rasters of one search, shared by its streams: for each, the cached
// row and the engine raster constraint prepared for it. Destroying it frees
// every constraint and releases every row.
class CZelRasterConstraintHolder : public TOruRefCounted<IOruRefCnt>, public COruAllocated {
  public:
    CZelRasterConstraintHolder() = default;
    ~CZelRasterConstraintHolder() override;
    CZelRasterConstraintHolder(const CZelRasterConstraintHolder&) = delete;
    CZelRasterConstraintHolder& operator=(const CZelRasterConstraintHolder&) = delete;

    // Takes over the constraint and a reference to the row.
    void add(ZelRasterRowImpl* row, ZE_RASCONSTRAINT* constraint);
    long getCount() const { return static_cast<long>(m_rows.size()); }
    // The row (no reference added) and constraint at `index`, null outside.
    ZelRasterRowImpl* getRow(long index) const;
    ZE_RASCONSTRAINT* getConstraint(long index) const;

  private:
    std::vector<ZelRasterRowImpl*> m_rows;
    std::vector<ZE_RASCONSTRAINT*> m_constraints;
};
