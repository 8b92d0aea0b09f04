#pragma once

#include "CVxlLayerExtension.h"

class CVxlGeoStyle;

// The geocoding extension of a layer (EXTENSION type "geocode") with its
// geocoding style.
class CVxlLayerExtensionGC : public CVxlLayerExtension {
  public:
    CVxlLayerExtensionGC() = default;
    ~CVxlLayerExtensionGC() override;

    // False when `element` is no geocoding extension (the node then has no
    // style); true once the type and the style are read.
    bool read(IVxlObject* element) override;
    // Appends the EXTENSION element with the style's GCSTYLE fragment; an
    // extension without a style writes the element without one.
    void toString(COruUString& out) override;

    // The style with a reference added, or null.
    CVxlGeoStyle* getGeoStyle();

  private:
    CVxlGeoStyle* m_style = nullptr;
};
