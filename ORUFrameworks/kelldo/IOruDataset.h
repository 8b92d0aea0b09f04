#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class COruUString;
class IOruDataListener;

// Base of tables, feature classes and layers (interface id 4).
class IOruDataset : public IOruObject {
  public:
    virtual void addDataListener(IOruDataListener* listener) = 0;
    virtual void removeDataListener(IOruDataListener* listener) = 0;
    virtual const COruUString& getName() const = 0;
};
