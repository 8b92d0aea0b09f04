#pragma once

#include "GColor.h"
#include "GIBuffer.h"

// A graphics buffer with a transparent colour: what the image service draws
// a map, a legend or a separate layer image into, and what its output
// plug-ins receive.
//
// Virtual operations in slot order: those of GIBuffer (destructors,
// getWidth, getHeight, getSize, getBytesPerRow, getColorDepth, getPixels,
// getColorTable, getColorTable2, getImage), then setTransColor,
// getTransColor, clearTransparency, hasTransparency, getInternalBuffer.
class IMapBuffer : public GIBuffer {
  public:
    // Stores the colour and marks the buffer transparent in it.
    virtual void setTransColor(GColor& color) = 0;
    virtual GColor getTransColor() = 0;
    // Clears the mark only (the colour stays).
    virtual void clearTransparency() = 0;
    virtual int hasTransparency() = 0;
    // The wrapped graphics buffer with a reference added.
    virtual GIBuffer* getInternalBuffer() = 0;
};
