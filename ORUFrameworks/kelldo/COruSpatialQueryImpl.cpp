/*
 * Extends the attribute query with an owned filter array and a clip flag. merge() draws the other
 * query's filters through an enumerator and adds them here one by one, while clone() replaces the
 * copy's initial array with a cloned one.
 */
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
    // Merging with itself has to stop here: the walk rereads the array's count, so each filter
    // added would give it another to visit and it would not end.
    if (!other || other == static_cast<IOruQuery*>(this))
        return 1;
    // The attribute part goes first, so a refusal leaves the filters and clip flag untouched.
    if (!TOruQueryImpl::merge(other))
        return 0;
    TOruRef<IOruObject> spatial = oruQuery<IOruObject>(other, ORU_IID_SPATIALQUERY);
    IOruSpatialQuery* otherSpatial =
        spatial ? dynamic_cast<IOruSpatialQuery*>(spatial.get()) : nullptr;
    if (otherSpatial) {
        TOruRef<IOruSpatialFilterEnum> filters(otherSpatial->getSpatialFilters());
        while (filters) {
            TOruRef<IOruSpatialFilter> filter(filters->next());
            if (!filter)
                break;
            addSpatialFilter(filter.get());
        }
        // Clip is only switched on: merging a query with 0 into one with 1 keeps 1.
        if (otherSpatial->getClip())
            m_nClip = 1;
    }
    return 1;
}

void COruSpatialQueryImpl::addSpatialFilter(IOruSpatialFilter* filter) {
    if (filter && m_pFilters)
        m_pFilters->add(filter);
}

IOruSpatialFilterEnum* COruSpatialQueryImpl::getSpatialFilters() {
    // The enumerator holds its own reference to the array, so it may outlive this query.
    return new COruSpatialFilterEnumImpl(m_pFilters);
}

IOruObject* COruSpatialQueryImpl::clone() const {
    TOruRef<COruSpatialQueryImpl> copy(
        new COruSpatialQueryImpl(m_subFields, m_whereClause, m_orderBy));
    if (!copy)
        return nullptr;
    copy->setSearchOrder(m_nSearchOrder);
    copy->m_nClip = m_nClip;
    if (m_pFilters) {
        IOruObject* filters = m_pFilters->clone();
        // On failure the holder releases the half-made copy.
        if (!filters)
            return nullptr;
        // The constructor already gave the copy an empty array, which must be released before its
        // pointer is overwritten.
        oruRelease(copy->m_pFilters);
        copy->m_pFilters = static_cast<COruSpatialFilterArrayImpl*>(filters);
    }
    return static_cast<IOruSpatialQuery*>(copy.take());
}
