#pragma once

#include <unicode/numfmt.h>

#include "IOruObject.h"

class COruObjectDictionary;
class COruUString;
class Display;
class IVxlLayer;
class LayerCollection;
class LayerDefProperties;
class Properties;
class ResourceDispenser;

enum {
    ORU_IID_MAPLAYER = 1000,
    ORU_IID_SYMBOLRENDERER = 1003,
    ORU_IID_FEATURECLASSLAYER = 1013,
    ORU_IID_INFOLAYER = 1014,
    ORU_IID_LAYERCOLLECTION = 1018,
    ORU_IID_ACETATELAYER = 1021,
    ORU_IID_IMAGELAYER = 1027,
};

// Draw status codes of a layer.
enum {
    MAPLAYER_DRAWN = 0,
    MAPLAYER_NOT_VISIBLE = 1,
    MAPLAYER_OUT_OF_SCALE = 2,
    MAPLAYER_NOTHING_TO_DRAW_WITH = 3,
    MAPLAYER_SEARCH_FAILED = 4,
    MAPLAYER_NOTHING_DRAWN = 5,
};

// A layer of an image request or service: a feature class (type 1), an
// image (2) or acetate objects (3).
class IMapLayer : public IOruObject {
  public:
    virtual int getType() = 0;
    virtual void getName(COruUString& out) = 0;
    virtual void getId(COruUString& out) = 0;
    // The layer's symbol renderer (interface 1003) with a reference added,
    // or null.
    virtual IOruObject* getRenderer() = 0;
    // Builds the layer from its LAYER element; nonzero when it is usable.
    virtual int parse(Display& display, COruObjectDictionary* imageWorkspaces,
                      ResourceDispenser& resources, Properties* properties, LayerCollection& layers,
                      IVxlLayer* element) = 0;
    // Draws the layer; nonzero when drawn, `status` the draw status.
    virtual int Draw(Display& display, Properties* properties, LayerCollection& layers,
                     LayerDefProperties* definition, int& status) = 0;
    // Appends the layer's basic LAYERINFO attributes.
    virtual void printBasicLayerInfo(icu::NumberFormat* format, COruUString& out,
                                     bool relativeScale) = 0;
    // Creates the label themes of the layer's renderer (or the
    // definition's); nothing by default.
    virtual void initLabelThemes(Display& display, Properties* properties,
                                 LayerDefProperties* definition) {}
    // The renderer's count of drawn items goes back to "none".
    virtual void resetDrawnCount() {}
    // What the last drawing drew: features of the layer's own renderer,
    // blocks of an image; -1 when nothing was counted.
    virtual int getDrawnCount() { return -1; }
};
