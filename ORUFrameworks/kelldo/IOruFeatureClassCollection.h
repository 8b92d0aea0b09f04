#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class IOruFeatureClass;

// The feature classes of a feature dataset (interface id 10).
class IOruFeatureClassCollection : public IOruObject {
  public:
    // The feature class with a reference added; null for an empty slot or an
    // index outside 0 .. count - 1.
    virtual IOruFeatureClass* get(int i) const = 0;
    virtual int getCount() const = 0;
};
