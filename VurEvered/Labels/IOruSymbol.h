#pragma once

// A drawing symbol of the image service: it draws with one graphic and can
// draw a sample of itself for a legend.
//
// Virtual table after the IOruObject operations (destructors, addRef,
// release, queryInterface, clone): init, drawLegendMark, setLegendMarkSize,
// getPreferedLegendMarkSize. Separately built code depends on this order.

#include "IOruObject.h"

class GIBuffer;
class GIGraphic;

class IOruSymbol : public IOruObject {
  public:
    // Holds a reference to the graphic and makes the symbol's drawing
    // objects (font, pens, brushes) from it.
    virtual void init(GIGraphic* graphic) = 0;
    // Draws a sample of the symbol for a legend at (x, y) of the buffer.
    virtual void drawLegendMark(double x, double y, GIBuffer* buffer) = 0;
    // Size of the legend sample.
    virtual void setLegendMarkSize(double width, double height) = 0;
    // The size the symbol would like for its legend sample; -1.0 and -1.0
    // when it has no preference.
    virtual void getPreferedLegendMarkSize(double& width, double& height) = 0;
};
