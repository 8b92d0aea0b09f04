#pragma once

#include <vector>

#include "COruObjectCollectionMixin.h"
#include "IOruRasterInputStreamCollection.h"
#include "OruObjectImpl.h"
#include "OruRasterIds.h"

class CZelRasterConstraintHolder;
class CZelRasterDatasetImpl;

// The band streams of an engine raster search, one per band number
// (interface ids 24 and 105). It holds its dataset internally.
class CZelRasterStreamCollImpl
    : public TOruObject<IOruRasterInputStreamCollection, ORU_IID_RASTERINPUTSTREAMCOLLECTION>,
      public COruObjectCollectionMixin,
      public COruAllocated {
  public:
    explicit CZelRasterStreamCollImpl(CZelRasterDatasetImpl* dataset);
    ~CZelRasterStreamCollImpl() override;
    CZelRasterStreamCollImpl(const CZelRasterStreamCollImpl&) = delete;
    CZelRasterStreamCollImpl& operator=(const CZelRasterStreamCollImpl&) = delete;

    // A band stream for `band` over the holder's rasters; 0 when the band
    // is already in the collection (or the stream cannot be made).
    int addStream(long band, CZelRasterConstraintHolder* holder);
    // 1 when the band is not yet in the collection.
    int checkIndex(long band) const;

    long getCount() override { return static_cast<long>(m_bands.size()); }
    IOruRasterInputStream* get(long index) override;
    long getBandNumber(long index) override;

  private:
    CZelRasterDatasetImpl* m_dataset;
    std::vector<long> m_bands;
};
