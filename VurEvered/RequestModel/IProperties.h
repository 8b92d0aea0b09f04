#pragma once

#include "GColor.h"
#include "IOruObject.h"

class LayerDefPropertiesCollection;

enum { ORU_IID_PROPERTIES = 2001 };

// The map description of one image request as layers, renderers, symbols
// and the legend library read it.
//
// Virtual operations in slot order after those of IOruObject: getLayersDef,
// getPixelSize, getMapUnits, getScreenWidth, getScreenHeight, getAccuracy,
// hasBackground, getBackgroundColor, hasTransparentColor,
// getTransparentColor, getDPI, getExWidth, getPrintWidth, getPrintHeight.
class IProperties : public IOruObject {
  public:
    // With a reference added, or null.
    virtual LayerDefPropertiesCollection* getLayersDef() = 0;
    virtual double getPixelSize() = 0;
    virtual int getMapUnits() = 0;
    virtual int getScreenWidth() = 0;
    virtual int getScreenHeight() = 0;
    virtual double getAccuracy() = 0;
    virtual int hasBackground() = 0;
    virtual GColor getBackgroundColor() = 0;
    virtual int hasTransparentColor() = 0;
    virtual GColor getTransparentColor() = 0;
    virtual double getDPI() = 0;
    virtual double getExWidth() = 0;
    virtual int getPrintWidth() = 0;
    virtual int getPrintHeight() = 0;
};
