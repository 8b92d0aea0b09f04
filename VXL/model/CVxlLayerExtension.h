#pragma once

#include "COruUString.h"
#include "CVxlObject.h"

// An EXTENSION of a layer of any type: keeps the extension's type and the
// element as received, which the layer writes back in its LAYER and
// LAYERINFO fragments.
class CVxlLayerExtension : public CVxlObject {
  public:
    CVxlLayerExtension() = default;
    ~CVxlLayerExtension() override = default;

    // Reads a parsed layer extension. False (and nothing kept) when `element`
    // is null or no layer extension.
    bool read(IVxlObject* element) override;
    // Appends the element text as read.
    void toString(COruUString& out) override;

    // Added operation: the extension's type text as read.
    virtual COruUString* getType();

  protected:
    COruUString m_type;
    COruUString m_text;
};
