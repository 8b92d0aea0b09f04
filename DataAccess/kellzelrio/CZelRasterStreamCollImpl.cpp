/*
 * Gathers one stream per band and keeps m_bands in step with the object collection, so that an
 * index means the same band in get() and getBandNumber().
 */
#include "CZelRasterStreamCollImpl.h"

#include <algorithm>

#include "CZelRasterBandStreamImpl.h"
#include "CZelRasterDatasetImpl.h"

CZelRasterStreamCollImpl::CZelRasterStreamCollImpl(CZelRasterDatasetImpl* dataset)
    : m_dataset(dataset) {
    if (m_dataset)
        m_dataset->internalAddRef();
}

CZelRasterStreamCollImpl::~CZelRasterStreamCollImpl() {
    if (m_dataset)
        m_dataset->internalRelease();
}

int CZelRasterStreamCollImpl::checkIndex(long band) const {
    return std::find(m_bands.begin(), m_bands.end(), band) == m_bands.end() ? 1 : 0;
}

int CZelRasterStreamCollImpl::addStream(long band, CZelRasterConstraintHolder* holder) {
    if (!checkIndex(band))
        return 0;
    TOruRef<CZelRasterBandStreamImpl> stream(new CZelRasterBandStreamImpl(m_dataset, holder, band));
    if (!stream || !add(stream.get()))
        return 0;
    // Recorded only after add() succeeded; otherwise getCount(), which counts m_bands, would admit
    // an index with no stream behind it.
    m_bands.push_back(band);
    return 1;
}

IOruRasterInputStream* CZelRasterStreamCollImpl::get(long index) {
    if (index < 0 || index >= getCount())
        return nullptr;
    return getObjectAs<IOruRasterInputStream>(static_cast<int>(index));
}

long CZelRasterStreamCollImpl::getBandNumber(long index) {
    // A result of -1 marks an index out of range.
    if (index < 0 || index >= getCount())
        return -1;
    return m_bands[static_cast<size_t>(index)];
}
