#pragma once

#include "IOruRasterInputStream.h"
#include "OruObjectImpl.h"

class GDALRasterImpl;
class OruGDALRasterRenderer;

// The RGB stream of a GDAL raster: one block of red, green, blue and alpha
// bytes (pixel code 7) rendered from the raster's window by its renderer,
// then nothing until `reset`. Pixels a colour table leaves unwritten are
// transparent black.
class GDALRasterRGBStreamImpl : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM>,
                                public COruAllocated {
  public:
    // Holds the raster through its internal count.
    explicit GDALRasterRGBStreamImpl(GDALRasterImpl* raster);
    ~GDALRasterRGBStreamImpl() override;
    GDALRasterRGBStreamImpl(const GDALRasterRGBStreamImpl&) = delete;
    GDALRasterRGBStreamImpl& operator=(const GDALRasterRGBStreamImpl&) = delete;

    int hasMore() override { return m_bMore ? 1 : 0; }
    // The block, or null (the stream ends either way).
    IOruRasterDataBlock* getData() override;
    long getFetchModes() override { return 1; }
    long setFetchMode(long) override { return 0; }
    void reset() override { m_bMore = true; }

  private:
    GDALRasterImpl* m_pRaster;
    bool m_bMore = true;
};
