#pragma once

#include <cstdint>

#include "IOruRasterInputStreamCollection.h"
#include "OruObjectImpl.h"

class COruObjectCollectionImpl;
class GDALRasterImpl;

// One band stream for each band of the raster's file, band 1 first.
class GDALRasterStreamCollectionImpl : public TOruRefCounted<IOruRasterInputStreamCollection>,
                                       public COruAllocated {
  public:
    // Holds the raster through its internal count.
    explicit GDALRasterStreamCollectionImpl(GDALRasterImpl* raster);
    ~GDALRasterStreamCollectionImpl() override;
    GDALRasterStreamCollectionImpl(const GDALRasterStreamCollectionImpl&) = delete;
    GDALRasterStreamCollectionImpl& operator=(const GDALRasterStreamCollectionImpl&) = delete;

    // 24 and 105.
    IOruObject* queryInterface(long id) override;
    IOruObject* clone() const override { return nullptr; }

    long getCount() override { return m_nBands; }
    IOruRasterInputStream* get(long index) override;
    // index + 1, or -1 outside 0 .. count - 1.
    long getBandNumber(long index) override;

  private:
    GDALRasterImpl* m_pRaster;
    COruObjectCollectionImpl* m_pStreams;
    int32_t m_nBands = 0;
};
