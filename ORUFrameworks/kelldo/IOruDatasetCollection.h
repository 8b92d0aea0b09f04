#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class IOruDataset;

// The tables, feature classes and layers of a workspace (interface id 5).
class IOruDatasetCollection : public IOruObject {
  public:
    // The dataset with a reference added; null for an empty entry or an
    // index outside 0 .. count - 1.
    virtual IOruDataset* getDataset(int i) const = 0;
    virtual int getDatasetCount() const = 0;
};
