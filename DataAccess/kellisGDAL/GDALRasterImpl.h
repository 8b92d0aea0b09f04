#pragma once

#include <cstdint>

#include "IOruRaster.h"
#include "OruObjectImpl.h"

class GDALRasterDatasetImpl;
class GDALRasterRGBStreamImpl;
class GDALRasterStreamCollectionImpl;
class OruGDALRasterRenderer;

// The answer of a GDAL search: a window of source cells, the output size and
// the renderer, read through one RGB stream and one stream per band. Each
// stream yields one block.
//
// Two counts: the public one and the internal one that its streams hold.
// When the public count falls to 0 the raster lets go of its streams; it is
// destroyed when both counts are 0, so streams a caller still holds keep it
// (and its dataset) alive.
class GDALRasterImpl : public TOruRefCounted<IOruRaster>, public COruAllocated {
  public:
    GDALRasterImpl(GDALRasterDatasetImpl* dataset, double x, double y, double width, double height,
                   double outWidth, double outHeight, OruGDALRasterRenderer* renderer);
    ~GDALRasterImpl() override;
    GDALRasterImpl(const GDALRasterImpl&) = delete;
    GDALRasterImpl& operator=(const GDALRasterImpl&) = delete;

    // The last outside reference lets the object go once no internal one
    // is left.
    void release() override;
    // 24 and 103.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }
    IOruRasterInputStreamCollection* getStreams() override;
    IOruRasterInputStream* getRGBStream() override;

    void getInputWindow(double& x, double& y, double& width, double& height) const;
    void getOutputSize(double& width, double& height) const;
    // With a reference added (null when none).
    OruGDALRasterRenderer* getRenderer();
    GDALRasterDatasetImpl* getDataset();

    void internalAddRef() { ++m_nInternal; }
    void internalRelease();

  private:
    int32_t m_nInternal = 0;
    GDALRasterDatasetImpl* m_pDataset;
    double m_window[4];
    double m_outWidth, m_outHeight;
    OruGDALRasterRenderer* m_pRenderer;
    GDALRasterStreamCollectionImpl* m_pStreams = nullptr;
    GDALRasterRGBStreamImpl* m_pRGBStream = nullptr;
};
