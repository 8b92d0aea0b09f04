#pragma once

#include <cstdint>

#include "IOruRaster.h"
#include "OruObjectImpl.h"

class CZelRasterDatasetImpl;
class IOruRasterInputStream;
class IOruRasterInputStreamCollection;

// The result of an engine raster search: the band streams and the RGB
// stream over the rasters and constraints it picked. It answers no
// interface id. It holds its dataset internally and takes over the
// references of its streams.
class CZelRasterImpl : public TOruRefCounted<IOruRaster>, public COruAllocated {
  public:
    CZelRasterImpl(CZelRasterDatasetImpl* dataset, IOruRasterInputStreamCollection* streams,
                   IOruRasterInputStream* rgb);
    CZelRasterImpl(const CZelRasterImpl&) = delete;
    CZelRasterImpl& operator=(const CZelRasterImpl&) = delete;

    void release() override;
    IOruObject* queryInterface(long) override { return nullptr; }
    IOruObject* clone() const override { return nullptr; }
    IOruRasterInputStreamCollection* getStreams() override;
    IOruRasterInputStream* getRGBStream() override;
    virtual int canBeScaled() { return 0; }
    virtual void setScale(float) {}
    virtual float getScale() { return 1.0f; }

    void internalAddRef() { ++m_internal; }
    void internalRelease();

  private:
    ~CZelRasterImpl() override;

    int32_t m_internal = 0;
    CZelRasterDatasetImpl* m_dataset;
    IOruRasterInputStreamCollection* m_streams;
    IOruRasterInputStream* m_rgb;
};
