#pragma once

#include "COruObjectCollectionMixin.h"
#include "OruObjectImpl.h"

class IOruSpatialFilter;

// The spatial filters of a spatial query, walked by COruSpatialFilterEnumImpl.
class COruSpatialFilterArrayImpl : public COruObjectCollectionMixin,
                                   public TOruObject<IOruObject>,
                                   public COruAllocated {
  public:
    // n empty entries (none for n <= 0).
    explicit COruSpatialFilterArrayImpl(int n = 0);
    COruSpatialFilterArrayImpl(const COruSpatialFilterArrayImpl& other) = default;

    // A copy whose filters are clones of these.
    IOruObject* clone() const override;

    // Filter i with a reference added, or null (empty entry, bad index).
    IOruSpatialFilter* getFilter(int i) const;
    int getCount() const { return static_cast<int>(getObjectCount()); }
};
