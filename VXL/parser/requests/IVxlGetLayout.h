#pragma once

#include "IVxlDocument.h"

class COruObjectList;
class IVxlProperties;

// GET_LAYOUT: a page layout of map-document dataframes.
class IVxlGetLayout : public IVxlDocument {
  public:
    // With a reference added; the properties may be null, the list never.
    virtual IVxlProperties* getProperties() = 0;
    virtual COruObjectList* getDataframes() = 0;
    virtual CVxlAttrImpl* getAutoResize() = 0;
};
