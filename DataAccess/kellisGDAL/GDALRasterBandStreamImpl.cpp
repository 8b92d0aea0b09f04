/*
 * Reads the raster's window of one band into a single data block, scaled to the block's size. The
 * stream holds the raster for its whole life, the raster holds the dataset, and so the GDAL handle
 * stays open while getData uses it. getData checks the band and the block size before it
 * allocates, reads the values, passes their memory to a holder and places the block on the map.
 */
#include "GDALRasterBandStreamImpl.h"

#include <gdal_priv.h>

#include "COruRasterDataBlockImpl.h"
#include "DirectMemoryHolder.h"
#include "GDALRasterDatasetImpl.h"
#include "GDALRasterImpl.h"
#include "kellgdalutil.h"
#include "kellutil.h"

GDALRasterBandStreamImpl::GDALRasterBandStreamImpl(GDALRasterImpl* raster, int band)
    : m_pRaster(raster), m_nBand(band) {
    // The internal count is taken here and given back in the destructor. A null raster is
    // accepted, and getData then returns null.
    if (m_pRaster)
        m_pRaster->internalAddRef();
}

GDALRasterBandStreamImpl::~GDALRasterBandStreamImpl() {
    if (m_pRaster)
        m_pRaster->internalRelease();
}

IOruRasterDataBlock* GDALRasterBandStreamImpl::getData() {
    printMsg(ORU_LEVEL_INFO3, COruUString("GDAL DEBUG: GDALRasterBandStreamImpl is active"));
    if (!m_bMore)
        return nullptr;
    m_bMore = false; // every way out ends the stream
    if (!m_pRaster)
        return nullptr;
    double geo[6];
    COruUString name;
    GDALDataset* handle = nullptr;
    {
        TOruRef<GDALRasterDatasetImpl> dataset(m_pRaster->getDataset());
        if (!dataset)
            return nullptr;
        dataset->getGeoReference(geo[0], geo[1], geo[2], geo[3], geo[4], geo[5]);
        name = dataset->getName();
        handle = dataset->getGDALDatasetHandle();
        // The raster keeps the dataset (and so the handle) alive.
    }
    if (!handle)
        return nullptr;
    double x, y, w, h, ow, oh;
    m_pRaster->getInputWindow(x, y, w, h);
    m_pRaster->getOutputSize(ow, oh);
    const KellGdalBlockSize size = kellgdalBlockSize(w, h, ow, oh);
    // The constructor stores the band number unchecked, so it is compared with the dataset's band
    // count here; GDAL counts bands from 1.
    GDALRasterBand* band = m_nBand >= 1 && m_nBand <= handle->GetRasterCount()
                               ? handle->GetRasterBand(m_nBand)
                               : nullptr;
    if (!band) {
        kellgdalReport(ORU_LEVEL_ERROR, "kellGDAL_E_INVALIDBAND", m_nBand);
        return nullptr;
    }
    const GDALDataType type = band->GetRasterDataType();
    const int bytesPerValue = GDALGetDataTypeSizeBytes(type);
    // This test comes before the size is multiplied out and the memory is asked for.
    if (!kellgdalBlockFits(size.width, size.height, bytesPerValue))
        return nullptr;
    const int64_t bytes = size.width * size.height * bytesPerValue;
    void* values = oruMalloc(std::size_t(bytes));
    if (!values)
        return nullptr;
    CPLErr err;
    {
        KellGdalErrorScope scope;
        // GDAL resamples the window when the block has another size. The zero spacings ask for
        // values packed without gaps, which matches the byte count above.
        err = band->RasterIO(GF_Read, int(x), int(y), int(w), int(h), values, int(size.width),
                             int(size.height), type, 0, 0, nullptr);
    }
    if (err != CE_None) {
        oruDelete(values);
        return nullptr;
    }
    // From here on the holder frees the values through oruDelete; until it exists, each failing
    // path has to free them itself.
    TOruRef<DirectMemoryHolder> holder(new DirectMemoryHolder(values, long(bytes), oruDelete));
    if (!holder) {
        oruDelete(values);
        return nullptr;
    }
    auto* block = new COruRasterDataBlockImpl(holder.get(), long(x), long(y), long(size.width),
                                              long(size.height), ORUPixelTypeFromGDAL(type));
    if (!block)
        return nullptr;
    double blockGeo[6];
    // The cell size is given in raster cells: a window 1000 columns wide read into 250 block
    // columns has 4 raster columns to a block cell.
    kellgdalBlockGeoReference(geo, x, y, w / double(size.width), h / double(size.height), x, y,
                              blockGeo);
    block->setGeoReference(blockGeo[0], blockGeo[1], blockGeo[2], blockGeo[3], blockGeo[4],
                           blockGeo[5]);
    block->setRasterID(name);
    return block;
}
