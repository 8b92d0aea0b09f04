#pragma once

#include "IOruObject.h"

class COruUString;
class COruUStringArray;
class CVxlLayer;
class IVxlLayer;
class PropertiesES;
class ZipOutput;

enum { ORU_IID_EXTRACTLAYER = 1000 };

// A layer of an extract request or service.
//
// Virtual operations in slot order: those of IOruObject, then parse,
// getName, Extract, getId, getErrorText.
class IOruExtractLayer : public IOruObject {
  public:
    // Binds the layer to the service model's node and its LAYER element: 1
    // when bound.
    virtual int parse(CVxlLayer* layer, IVxlLayer* element) = 0;
    virtual COruUString& getName() = 0;
    // Writes the layer's files when the request asks for it; 1, or 0 when
    // they could not be written whole (getErrorText says why).
    virtual int Extract(ZipOutput& output, PropertiesES* properties, COruUStringArray& files) = 0;
    virtual COruUString& getId() = 0;
    virtual const COruUString& getErrorText() = 0;
};
