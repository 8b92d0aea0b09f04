#pragma once

#include "IVxlLayerExtension.h"

class COruObjectList;
class COruUString;

// The stored-query extension of a layer.
class IVxlLayerSQExtension : public IVxlLayerExtension {
  public:
    // The IVxlStoredQuery objects with a reference for the caller.
    virtual COruObjectList* getStoredQueries() = 0;
    // Marks the layer's shape field in every query and variable field.
    virtual void fixShapeField(COruUString& shapeField) = 0;
};
