#pragma once

#include "IOruRasterInputStream.h"
#include "OruObjectImpl.h"

class GDALRasterImpl;

// The stream of one band of a GDAL raster: one block of the band's values,
// unchanged, at the band's own type, then nothing until `reset`. The block's
// offsets are the window's column and row; its raster id is the dataset's
// name.
class GDALRasterBandStreamImpl
    : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM>,
      public COruAllocated {
  public:
    // Holds the raster through its internal count; `band` is 1-based.
    GDALRasterBandStreamImpl(GDALRasterImpl* raster, int band);
    ~GDALRasterBandStreamImpl() override;
    GDALRasterBandStreamImpl(const GDALRasterBandStreamImpl&) = delete;
    GDALRasterBandStreamImpl& operator=(const GDALRasterBandStreamImpl&) = delete;

    int hasMore() override { return m_bMore ? 1 : 0; }
    IOruRasterDataBlock* getData() override;
    long getFetchModes() override { return 1; }
    long setFetchMode(long) override { return 0; }
    void reset() override { m_bMore = true; }
    int getBand() const { return m_nBand; }

  private:
    GDALRasterImpl* m_pRaster;
    int m_nBand;
    bool m_bMore = true;
};
