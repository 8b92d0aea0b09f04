/*
 * Ties one search result together: it fixes the source window, output size and renderer at
 * construction, then makes the streams that read them back through its getters. Raster and streams
 * hold each other, the raster by public references and the streams by internal ones, so release
 * has to break that circle before either side can be destroyed.
 */
#include "GDALRasterImpl.h"

#include "GDALRasterDatasetImpl.h"
#include "GDALRasterRGBStreamImpl.h"
#include "GDALRasterStreamCollectionImpl.h"
#include "OruGDALRasterRenderer.h"

GDALRasterImpl::GDALRasterImpl(GDALRasterDatasetImpl* dataset, double x, double y, double width,
                               double height, double outWidth, double outHeight,
                               OruGDALRasterRenderer* renderer)
    : m_pDataset(dataset), m_window{x, y, width, height}, m_outWidth(outWidth),
      m_outHeight(outHeight), m_pRenderer(oruWithRef(renderer)) {
    if (m_pDataset)
        m_pDataset->internalAddRef();
    // The dataset must be in place by now, because the collection asks it for the band count while
    // being constructed.
    m_pStreams = new GDALRasterStreamCollectionImpl(this);
    m_pRGBStream = new GDALRasterRGBStreamImpl(this);
}

GDALRasterImpl::~GDALRasterImpl() {
    oruRelease(m_pStreams);
    oruRelease(m_pRGBStream);
    oruRelease(m_pRenderer);
    if (m_pDataset)
        m_pDataset->internalRelease();
}

void GDALRasterImpl::release() {
    if (--m_nRefCount > 0)
        return;
    // The streams drop their internal references while the raster stands.
    m_nRefCount = 1;
    // With the public count put back to 1, an internalRelease called by a dying stream cannot see
    // both counts at 0 and delete the raster in the middle of this method.
    oruRelease(m_pStreams);
    oruRelease(m_pRGBStream);
    m_nRefCount = 0;
    // If a caller still holds the RGB stream, the internal count is above 0 here and the last
    // internalRelease does the deleting instead.
    if (m_nInternal == 0)
        delete this;
}

void GDALRasterImpl::internalRelease() {
    if (--m_nInternal == 0 && m_nRefCount == 0)
        delete this;
}

IOruObject* GDALRasterImpl::queryInterface(long id) {
    if (id == ORU_IID_OBJECT || id == ORU_IID_RASTER) {
        addRef();
        return this;
    }
    return nullptr;
}

IOruRasterInputStreamCollection* GDALRasterImpl::getStreams() {
    return oruWithRef(static_cast<IOruRasterInputStreamCollection*>(m_pStreams));
}

IOruRasterInputStream* GDALRasterImpl::getRGBStream() {
    return oruWithRef(static_cast<IOruRasterInputStream*>(m_pRGBStream));
}

void GDALRasterImpl::getInputWindow(double& x, double& y, double& width, double& height) const {
    x = m_window[0];
    y = m_window[1];
    width = m_window[2];
    height = m_window[3];
}

void GDALRasterImpl::getOutputSize(double& width, double& height) const {
    width = m_outWidth;
    height = m_outHeight;
}

OruGDALRasterRenderer* GDALRasterImpl::getRenderer() {
    return oruWithRef(m_pRenderer);
}

GDALRasterDatasetImpl* GDALRasterImpl::getDataset() {
    return oruWithRef(m_pDataset);
}
