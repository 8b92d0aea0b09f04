#include "COruSpatialQueryImpl.h"

#include "COruSpatialFilterArrayImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "IOruSpatialFilter.h"

COruSpatialQueryImpl::COruSpatialQueryImpl(const COruUString& subFields,
                                           const COruUString& whereClause,
                                           const COruUString& orderBy)
    : TOruQueryImpl(subFields, whereClause, orderBy), m_pFilters(new COruSpatialFilterArrayImpl()) {
}

COruSpatialQueryImpl::~COruSpatialQueryImpl() {
    oruRelease(m_pFilters);
}

int COruSpatialQueryImpl::merge(IOruQuery* other) {
    if (!other || other == static_cast<IOruQuery*>(this))
        return 1;
    if (!TOruQueryImpl::merge(other))
        return 0;
    IOruObject* spatial = other->queryInterface(ORU_IID_SPATIALQUERY);
    IOruSpatialQuery* otherSpatial = spatial ? dynamic_cast<IOruSpatialQuery*>(spatial) : nullptr;
    if (otherSpatial) {
        if (IOruSpatialFilterEnum* filters = otherSpatial->getSpatialFilters()) {
            while (IOruSpatialFilter* filter = filters->next()) {
                addSpatialFilter(filter);
                filter->release();
            }
            filters->release();
        }
        if (otherSpatial->getClip())
            m_nClip = 1;
    }
    if (spatial)
        spatial->release();
    return 1;
}

void COruSpatialQueryImpl::addSpatialFilter(IOruSpatialFilter* filter) {
    if (filter && m_pFilters)
        m_pFilters->add(filter);
}

IOruSpatialFilterEnum* COruSpatialQueryImpl::getSpatialFilters() {
    return new COruSpatialFilterEnumImpl(m_pFilters);
}

IOruObject* COruSpatialQueryImpl::clone() const {
    COruSpatialQueryImpl* copy = new COruSpatialQueryImpl(m_subFields, m_whereClause, m_orderBy);
    if (!copy)
        return nullptr;
    copy->setSearchOrder(m_nSearchOrder);
    copy->m_nClip = m_nClip;
    if (m_pFilters) {
        IOruObject* filters = m_pFilters->clone();
        if (!filters) {
            copy->release();
            return nullptr;
        }
        oruRelease(copy->m_pFilters);
        copy->m_pFilters = static_cast<COruSpatialFilterArrayImpl*>(filters);
    }
    return static_cast<IOruSpatialQuery*>(copy);
}
