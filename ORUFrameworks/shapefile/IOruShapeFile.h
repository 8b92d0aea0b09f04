#pragma once

#include "IOruFeatureClass.h"

// A shapefile seen as a feature class (interface id 37).
class IOruShapeFile : public IOruFeatureClass {
  public:
    enum { IID = 37 };
    // Releases the files; the object may be opened again.
    virtual void close() = 0;
    // Number of records of the index file.
    virtual int getShapeCount() = 0;
    // No arguments, no effect.
    virtual void placeholder() = 0;
};
