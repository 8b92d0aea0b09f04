#pragma once

#include "IOruObject.h"
#include "OruRasterIds.h"

class COruUString;
class COruVariant;

// A block of pixels handed out by a raster stream. The pixels are the bytes
// of a blob variant laid out by the pixel code (ORU_PIXEL_...). Offsets and
// size count cells of the block's georeference: the image service draws a
// block of width w and height h at offsets (x, y) over the map rectangle
// from c - a/2 + x*a to that plus w*a, and from f - e/2 + y*e to that plus
// h*e, where (c, f) is the centre of the cell at column 0, row 0.
//
// Virtual operations in slot order, after those of IOruObject.
class IOruRasterDataBlock : public IOruObject {
  public:
    virtual long getX() = 0;
    virtual long getY() = 0;
    virtual long getWidth() = 0;
    virtual long getHeight() = 0;
    // x = a*column + b*row + c, y = d*column + e*row + f.
    virtual void getGeoReference(double& a, double& b, double& c, double& d, double& e,
                                 double& f) = 0;
    virtual long getPixelType() = 0;
    // The variant holding the pixels, with a reference added.
    virtual COruVariant* getData() = 0;
    // The id text of the raster the block comes from (may be empty).
    virtual const COruUString& getRasterID() = 0;

    // The image service's names for the offsets.
    long getColumn() { return getX(); }
    long getRow() { return getY(); }
};
