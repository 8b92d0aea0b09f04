#pragma once

#include "COruObjectCollectionMixin.h"
#include "IOruDatasetCollection.h"
#include "OruObjectImpl.h"

class COruUString;

// The tables, feature classes and layers of a workspace.
class COruDatasetCollectionImpl
    : public TOruObject<IOruDatasetCollection, ORU_IID_DATASETCOLLECTION>,
      public COruObjectCollectionMixin,
      public COruAllocated {
  public:
    // n empty entries (none for n <= 0).
    explicit COruDatasetCollectionImpl(int n = 0);
    COruDatasetCollectionImpl(const COruDatasetCollectionImpl& other) = default;

    IOruDataset* getDataset(int i) const override;
    int getDatasetCount() const override { return static_cast<int>(getObjectCount()); }
    // A copy whose datasets are clones of these.
    IOruObject* clone() const override;

    // The first dataset whose name equals `name` exactly (letter case
    // counts), with a reference added, or null.
    IOruDataset* get(const COruUString& name) const;
};
