/*
 * Keeps a raster search result alive under two counts, where whichever of release() and
 * internalRelease() brings the second one to zero deletes it, and hands out its streams with a
 * reference added for the caller.
 */
#include "CZelRasterImpl.h"

#include "CZelRasterDatasetImpl.h"
#include "IOruRasterInputStream.h"
#include "IOruRasterInputStreamCollection.h"

CZelRasterImpl::CZelRasterImpl(CZelRasterDatasetImpl* dataset,
                               IOruRasterInputStreamCollection* streams, IOruRasterInputStream* rgb)
    : m_dataset(dataset), m_streams(streams), m_rgb(rgb) {
    if (m_dataset)
        m_dataset->internalAddRef();
}

CZelRasterImpl::~CZelRasterImpl() {
    // The streams go first; the dataset stays held until both are released.
    if (m_streams)
        m_streams->release();
    if (m_rgb)
        m_rgb->release();
    if (m_dataset)
        m_dataset->internalRelease();
}

void CZelRasterImpl::release() {
    if (--m_nRefCount == 0 && m_internal == 0)
        delete this;
}

void CZelRasterImpl::internalRelease() {
    if (--m_internal == 0 && m_nRefCount == 0)
        delete this;
}

IOruRasterInputStreamCollection* CZelRasterImpl::getStreams() {
    return oruWithRef(m_streams);
}

IOruRasterInputStream* CZelRasterImpl::getRGBStream() {
    return oruWithRef(m_rgb);
}
