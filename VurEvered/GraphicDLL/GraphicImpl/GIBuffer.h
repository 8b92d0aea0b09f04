#pragma once

#include "CRefCnt.h"

class GColorTable;
class GIColorTable;
class GImage;

// A raster buffer of depth 4, 8 or 32. Slot order is fixed.
class GIBuffer : public CRefCnt {
  public:
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getSize() = 0;
    virtual int getBytesPerRow() = 0;
    virtual int getColorDepth() = 0;
    // Depth 32: red, green, blue, alpha (straight alpha); depth 8: indexes;
    // depth 4: two pixels a byte, the left one in the high nibble.
    virtual unsigned char* getPixels() = 0;
    virtual GColorTable* getColorTable() = 0;
    virtual GIColorTable* getColorTable2() = 0;
    // y counted upwards from the bottom edge, y1 the upper edge. Pixels are
    // red, green, blue, alpha at every depth.
    virtual GImage* getImage(int x1, int y1, int x2, int y2) = 0;
};
