#pragma once

// The renderer library's renderer object: it draws the features of each
// layer with their symbols into the graphic it is given, draws images into
// the map window, feeds the labelled features to the label engine and, at
// the end of a map, has the engine place and draw their labels.
//
// Virtual operations in slot order after those of IOruObject (destructors,
// addRef, release, queryInterface, clone): setExtent, setLabelEngine,
// setGraphic, getGraphic, drawImage, setFeatureType, drawFeature,
// flushFeatures, beginDraw, endDraw. Separately built code depends on this
// order.
//
// One map is drawn in this sequence: setGraphic, setLabelEngine, setExtent,
// the label themes announced to the engine (setThemes), beginDraw, the
// layers' runs (setFeatureType once per run, drawFeature per feature,
// flushFeatures once) and images (drawImage), endDraw. When endDraw returns
// every label of the map has been placed and drawn: the renderer called the
// engine's Init with the map window, addData once per labelled feature and
// Process.

#include "IOruObject.h"

class GIGraphic;
class GImage;
class ILabelEngine;
class IOruRendererData;

class IOruRenderer : public IOruObject {
  public:
    // The map window: lower-left corner, width and height in map units.
    virtual void setExtent(double x, double y, double width, double height) = 0;
    // The label engine the labelled features go to (reference held; null
    // detaches it: the map gets no labels).
    virtual void setLabelEngine(ILabelEngine* engine) = 0;
    // The graphic drawn with (reference held).
    virtual void setGraphic(GIGraphic* graphic) = 0;
    // The graphic with a reference added, or null.
    virtual GIGraphic* getGraphic() = 0;
    // Draws `image` into the map rectangle whose lower-left corner is (x, y)
    // (map units). `mode` is 1 on the image service's road; `transparent`
    // keeps the image's transparent pixels out. Nonzero when drawn.
    virtual int drawImage(GImage* image, double x, double y, double width, double height, int mode,
                          bool transparent) = 0;
    // The feature type of the features that follow (the layer's feature
    // type; 3 for a buffer polygon, 0 for acetate objects).
    virtual void setFeatureType(int type) = 0;
    // Draws one feature with its symbols and keeps its label symbol for
    // labelling: nonzero when the feature was drawn.
    virtual int drawFeature(IOruRendererData* data) = 0;
    // Ends a run of features.
    virtual void flushFeatures() = 0;
    // A map begins / ends; endDraw places and draws the map's labels. Each
    // answers 1, or 0 when no graphic is attached.
    virtual int beginDraw() = 0;
    virtual int endDraw() = 0;
};
