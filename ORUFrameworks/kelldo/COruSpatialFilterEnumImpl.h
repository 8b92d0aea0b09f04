#pragma once

#include "IOruSpatialFilterEnum.h"
#include "OruObjectImpl.h"

class COruSpatialFilterArrayImpl;

// A walk over the filters of a COruSpatialFilterArrayImpl. Empty entries of
// the array are passed over: every filter stored is reached, whatever gaps
// lie before it.
class COruSpatialFilterEnumImpl
    : public TOruObject<IOruSpatialFilterEnum, ORU_IID_SPATIALFILTERENUM>,
      public COruAllocated {
  public:
    // Holds the array (reference added; null gives an empty walk); position 0.
    explicit COruSpatialFilterEnumImpl(COruSpatialFilterArrayImpl* filters);
    ~COruSpatialFilterEnumImpl() override;
    COruSpatialFilterEnumImpl(const COruSpatialFilterEnumImpl&) = delete;
    COruSpatialFilterEnumImpl& operator=(const COruSpatialFilterEnumImpl&) = delete;

    // The next stored filter (reference added, the caller releases it),
    // skipping empty entries; null once the array is exhausted, and the
    // position then stays at the end.
    IOruSpatialFilter* next() override;
    void reset() override { m_nPosition = 0; }
    // A new walk over the same array at the same position.
    IOruObject* clone() const override;

  private:
    COruSpatialFilterArrayImpl* m_pFilters;
    int32_t m_nPosition = 0;
};

// The number of filters the walk yields from where it stands: calls next()
// until it answers null, releasing each filter, then reset().
int count(IOruSpatialFilterEnum& filters);
