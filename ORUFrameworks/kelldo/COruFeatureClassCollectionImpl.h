#pragma once

#include "COruObjectCollectionMixin.h"
#include "IOruFeatureClassCollection.h"
#include "OruObjectImpl.h"

// The feature classes of a feature dataset or of a partitioned feature class.
class COruFeatureClassCollectionImpl
    : public TOruObject<IOruFeatureClassCollection, ORU_IID_FEATURECLASSCOLLECTION>,
      public COruObjectCollectionMixin,
      public COruAllocated {
  public:
    // n empty entries (none for n <= 0).
    explicit COruFeatureClassCollectionImpl(int n = 0);
    COruFeatureClassCollectionImpl(const COruFeatureClassCollectionImpl& other) = default;

    IOruFeatureClass* get(int i) const override;
    int getCount() const override { return static_cast<int>(getObjectCount()); }
    // A copy whose feature classes are clones of these (shared when a class
    // cannot copy itself).
    IOruObject* clone() const override;
};
