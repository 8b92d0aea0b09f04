#pragma once

#include "IOruRasterInputStream.h"
#include "OruObjectImpl.h"
#include "OruRasterIds.h"

class CZelRasterConstraintHolder;
class CZelRasterDatasetImpl;

// The raw values of one band of the rasters of a search, one block per
// raster (interface ids 24 and 104). Each block opens and closes an engine
// stream of its own. It holds its dataset internally.
class CZelRasterBandStreamImpl
    : public TOruObject<IOruRasterInputStream, ORU_IID_RASTERINPUTSTREAM>,
      public COruAllocated {
  public:
    CZelRasterBandStreamImpl(CZelRasterDatasetImpl* dataset, CZelRasterConstraintHolder* holder,
                             long band);
    ~CZelRasterBandStreamImpl() override;
    CZelRasterBandStreamImpl(const CZelRasterBandStreamImpl&) = delete;
    CZelRasterBandStreamImpl& operator=(const CZelRasterBandStreamImpl&) = delete;

    int hasMore() override;
    // The window of the band in the current raster as a block of the band's
    // values; window pixels no tile covers hold 0. Null (and the stream at
    // its end) when an engine call fails or the raster has no such band.
    IOruRasterDataBlock* getData() override;
    long getFetchModes() override { return 1; }
    long setFetchMode(long) override { return 0; }
    void reset() override { m_current = 0; }

  private:
    void end();

    CZelRasterConstraintHolder* m_holder;
    long m_current = 0;
    long m_band;
    CZelRasterDatasetImpl* m_dataset;
};
