#pragma once

#include "IOruGeoDataset.h"

class IOruFeatureClassCollection;

// A layer made of feature classes (interface id 11).
class IOruFeatureDataset : public IOruGeoDataset {
  public:
    // Every feature class, with a reference added, or null.
    virtual IOruFeatureClassCollection* getFeatureClasses() = 0;
    // The feature classes of one type, as a new collection, or null.
    virtual IOruFeatureClassCollection* getFeatureClasses(OruFeatureType type) = 0;
};
