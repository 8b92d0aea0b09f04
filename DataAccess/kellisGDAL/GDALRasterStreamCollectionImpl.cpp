/*
 * Makes all band streams up front, while the raster is being constructed, and then serves them by
 * index. Indexes count from 0 and bands from 1, so index 0 is band 1.
 */
#include "GDALRasterStreamCollectionImpl.h"

#include <gdal_priv.h>

#include "COruObjectCollectionImpl.h"
#include "GDALRasterBandStreamImpl.h"
#include "GDALRasterDatasetImpl.h"
#include "GDALRasterImpl.h"

GDALRasterStreamCollectionImpl::GDALRasterStreamCollectionImpl(GDALRasterImpl* raster)
    : m_pRaster(raster), m_pStreams(new COruObjectCollectionImpl()) {
    if (!m_pRaster)
        return;
    m_pRaster->internalAddRef();
    int bands = 0;
    {
        TOruRef<GDALRasterDatasetImpl> dataset(m_pRaster->getDataset());
        bands = dataset ? dataset->getBandCount() : 0;
    }
    // The band count stays 0 in this case, so get and getBandNumber refuse every index.
    if (!m_pStreams)
        return;
    for (int band = 1; band <= bands; ++band) {
        TOruRef<GDALRasterBandStreamImpl> stream(new GDALRasterBandStreamImpl(m_pRaster, band));
        if (!stream || !m_pStreams->add(static_cast<IOruRasterInputStream*>(stream.get())))
            break; // out of memory: the streams made so far
        // Raised only after a stream has been stored, so the range checks never admit an index
        // without a stream.
        m_nBands = band;
    }
}

GDALRasterStreamCollectionImpl::~GDALRasterStreamCollectionImpl() {
    // The streams go first and the collection's own internal reference last, which keeps the
    // raster standing while they are let go.
    oruRelease(m_pStreams);
    if (m_pRaster)
        m_pRaster->internalRelease();
}

IOruObject* GDALRasterStreamCollectionImpl::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_RASTERINPUTSTREAMCOLLECTION) {
        addRef();
        return this;
    }
    return nullptr;
}

IOruRasterInputStream* GDALRasterStreamCollectionImpl::get(long index) {
    if (index < 0 || index >= m_nBands || !m_pStreams)
        return nullptr;
    return m_pStreams->getObjectAs<IOruRasterInputStream>(int(index));
}

long GDALRasterStreamCollectionImpl::getBandNumber(long index) {
    return index >= 0 && index < m_nBands ? index + 1 : -1;
}
