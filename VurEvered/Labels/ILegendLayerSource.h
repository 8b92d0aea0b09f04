#pragma once

// What the legend library asks of a request's layer collection: the layers
// that show in a legend, each with its name and the legend entries of its
// renderers. The image service's layer collection answers
// ORU_IID_LEGENDLAYERSOURCE with this interface.
//
// Virtual operations in slot order after those of IOruObject (destructors,
// addRef, release, queryInterface, clone): getLegendLayerCount,
// getLegendLayer.

#include "IOruObject.h"

class COruUString;
class ILabeledSymbolCollectionCollection;

enum { ORU_IID_LEGENDLAYERSOURCE = 1090 };

class ILegendLayerSource : public IOruObject {
  public:
    // The number of layers, in drawing order (the first drawn first).
    virtual int getLegendLayerCount() = 0;
    // Layer i: its name, and its renderers' legend entries added to
    // `entries` (made by the image service's interface factory).
    // `properties` is the request's map properties. 0 when the layer shows
    // nothing in a legend.
    virtual int getLegendLayer(int i, IOruObject* properties, COruUString& name,
                               ILabeledSymbolCollectionCollection* entries) = 0;
};
