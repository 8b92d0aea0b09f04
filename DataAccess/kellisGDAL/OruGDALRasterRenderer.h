#pragma once

#include "IOruObject.h"

class IOruRasterColorMap;

// How the RGB stream of the GDAL source turns band values into red, green,
// blue and alpha bytes. Each renderer answers its own id and 24.
enum {
    ORU_IID_GDALRGBRENDERER = 1,
    ORU_IID_GDALCOLORMAPRENDERER = 3,
    ORU_IID_GDALOLDRASTERRENDERER = 4,
};

// Virtual operations in slot order, after those of IOruObject.
class OruGDALRasterRenderer : public IOruObject {
  public:
    virtual int isValid() = 0;
};

// Three bands read as red, green and blue (1-based band numbers).
class OruGDALRGBRenderer : public OruGDALRasterRenderer {
  public:
    virtual int getRedBand() = 0;
    virtual int getGreenBand() = 0;
    virtual int getBlueBand() = 0;
};

// One band whose values index the band's own GDAL colour table.
class OruGDALColormapRenderer : public OruGDALRasterRenderer {
  public:
    virtual int getBand() = 0;
};

// One band whose values are looked up in a colour table read from a
// colour-map file beside the image.
class OruGDALOldRasterRenderer : public OruGDALRasterRenderer {
  public:
    virtual int getBand() = 0;
    virtual void getColor(double value, unsigned char& red, unsigned char& green,
                          unsigned char& blue, unsigned char& alpha) = 0;
    // The colour-map face with a reference added.
    virtual IOruRasterColorMap* getOldColorMap() = 0;
};
