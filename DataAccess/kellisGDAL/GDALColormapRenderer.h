#pragma once

#include "OruGDALRasterRenderer.h"
#include "OruObjectImpl.h"

// One band drawn through its own GDAL colour table (or a grey ramp over the
// band's value range when it has none).
class GDALColormapRenderer
    : public TOruObject<OruGDALColormapRenderer, ORU_IID_GDALCOLORMAPRENDERER>,
      public COruAllocated {
  public:
    explicit GDALColormapRenderer(int band) : m_nBand(band) {}

    int isValid() override { return 1; }
    int getBand() override { return m_nBand; }
    void setBand(int band) { m_nBand = band; }
    // A new renderer for the same band.
    IOruObject* clone() const override;

  private:
    int m_nBand;
};
