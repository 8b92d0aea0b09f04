#pragma once

#include "IOruObject.h"

class GIGraphic;
class IMapBuffer;

enum { ORU_IID_DISPLAY = 4000 };

// The image service's drawing surface as the legend library sees it: it
// sizes the legend buffer, draws into it with the graphic and writes it.
//
// Virtual operations in slot order after those of IOruObject:
// setLegendBuffer, getLegendBuffer, outputLegendBuffer, getGraphic.
class IDisplay : public IOruObject {
  public:
    // Makes (or reuses) the legend buffer of that size and makes it the
    // graphic's current buffer; 0 when it cannot be made.
    virtual int setLegendBuffer(int width, int height) = 0;
    // The legend buffer with a reference added, or null.
    virtual IMapBuffer* getLegendBuffer() = 0;
    // Writes the legend buffer through the output; 1 when written.
    virtual int outputLegendBuffer() = 0;
    // The graphic with a reference added.
    virtual GIGraphic* getGraphic() = 0;
};
