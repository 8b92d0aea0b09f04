/*
 * Walks a shared filter array by index, reading its count afresh on each call, so filters added
 * during the walk are reached too.
 */
#include "COruSpatialFilterEnumImpl.h"

#include "COruSpatialFilterArrayImpl.h"
#include "IOruSpatialFilter.h"

COruSpatialFilterEnumImpl::COruSpatialFilterEnumImpl(COruSpatialFilterArrayImpl* filters)
    : m_pFilters(filters) {
    if (m_pFilters)
        m_pFilters->addRef();
}

COruSpatialFilterEnumImpl::~COruSpatialFilterEnumImpl() {
    oruRelease(m_pFilters);
}

IOruSpatialFilter* COruSpatialFilterEnumImpl::next() {
    if (!m_pFilters)
        return nullptr;
    const int32_t n = m_pFilters->getCount();
    while (m_nPosition < n) {
        // The position moves before the test: with entries null, A the call returns A and leaves
        // position 2.
        IOruSpatialFilter* filter = m_pFilters->getFilter(m_nPosition++);
        if (filter)
            return filter;
    }
    return nullptr;
}

IOruObject* COruSpatialFilterEnumImpl::clone() const {
    COruSpatialFilterEnumImpl* copy = new COruSpatialFilterEnumImpl(m_pFilters);
    if (copy)
        copy->m_nPosition = m_nPosition;
    return static_cast<IOruSpatialFilterEnum*>(copy);
}

int count(IOruSpatialFilterEnum& filters) {
    int n = 0;
    // The temporary holder releases each filter as soon as it is tested.
    while (TOruRef<IOruSpatialFilter>(filters.next()))
        ++n;
    filters.reset();
    return n;
}
