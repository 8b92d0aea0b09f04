#pragma once

#include "OruGDALRasterRenderer.h"
#include "OruObjectImpl.h"

// Bands read as red, green and blue.
class GDALRGBRenderer : public TOruObject<OruGDALRGBRenderer, ORU_IID_GDALRGBRENDERER>,
                        public COruAllocated {
  public:
    GDALRGBRenderer(int red, int green, int blue) : m_nRed(red), m_nGreen(green), m_nBlue(blue) {}

    int isValid() override { return 1; }
    int getRedBand() override { return m_nRed; }
    int getGreenBand() override { return m_nGreen; }
    int getBlueBand() override { return m_nBlue; }
    // A new renderer for the same bands.
    IOruObject* clone() const override;

  private:
    int m_nRed, m_nGreen, m_nBlue;
};
