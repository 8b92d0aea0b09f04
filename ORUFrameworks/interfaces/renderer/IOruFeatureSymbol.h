#pragma once

// How the renderer library makes a map symbol draw a feature: a symbol of
// the symbol library answers ORU_IID_FEATURESYMBOL with this interface. A
// symbol that does not answer it is skipped by the renderer (label symbols
// are not drawn here: they go to the label engine).
//
// Virtual operations in slot order after those of IOruObject (destructors,
// addRef, release, queryInterface, clone): drawFeature.

#include "IOruObject.h"

class GIGraphic;
class IOruFeature;

enum { ORU_IID_FEATURESYMBOL = 5010 };

class IOruFeatureSymbol : public IOruObject {
  public:
    // Draws the feature's geometry (map units, the graphic in its map
    // mapping) with the graphic the symbol was initialised with. `type` is
    // the feature type of the run (the layer's feature type; 3 for a buffer
    // polygon, 0 for acetate objects). Nonzero when something was drawn.
    virtual int drawFeature(IOruFeature* feature, int type) = 0;
};
