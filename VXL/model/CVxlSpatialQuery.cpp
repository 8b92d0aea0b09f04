/*
 * Extends the attribute query by a growing array of spatial filters, each held by one reference.
 * read settles the coordinate system and map units first and then builds a filter per element.
 * merge adds copies of another query's filters, densifyFilters refines the geometries in place,
 * and getOruSpatialQuery passes the filters to a new data-object query.
 */
#include "CVxlSpatialQuery.h"

#include "COruObjectList.h"
#include "COruSpatialFilterImpl.h"
#include "COruSpatialQueryImpl.h"
#include "CVxlBuffer.h"
#include "CVxlCoordSys.h"
#include "CVxlSpatialFilter.h"
#include "IOruCoordSys.h"
#include "IVxlQuery.h"
#include "IVxlSpatialFilter.h"
#include "VxlIds.h"
#include "VxlQueryText.h"
#include "kellutil.h"

CVxlSpatialQuery::CVxlSpatialQuery(int mapUnits) : CVxlQuery(mapUnits) {}

CVxlSpatialQuery::~CVxlSpatialQuery() {
    for (int i = 0; i < m_filterCount; ++i)
        m_filters[i]->release();
    // The array comes from oruRealloc, so it is freed with oruDelete, after the references in it
    // are gone.
    oruDelete(m_filters);
}

bool CVxlSpatialQuery::appendFilter(CVxlSpatialFilter* filter) {
    if (m_filterCount == m_filterCapacity) {
        // Capacity goes 4, 8, 16 and so on. At 2^24 it may double once more, to 33554432, and a
        // full array of that size refuses the next filter, which keeps the count well inside
        // int32_t.
        if (m_filterCapacity > (1 << 24))
            return false;
        const int32_t capacity = m_filterCapacity ? m_filterCapacity * 2 : 4;
        // The result goes to a local first: if no larger block can be had, m_filters still points
        // to the filters already held.
        void* grown = oruRealloc(m_filters, sizeof(CVxlSpatialFilter*) * capacity);
        if (!grown)
            return false;
        m_filters = static_cast<CVxlSpatialFilter**>(grown);
        m_filterCapacity = capacity;
    }
    m_filters[m_filterCount++] = oruWithRef(filter);
    return true;
}

bool CVxlSpatialQuery::read(IVxlObject* element) {
    if (!CVxlQuery::read(element))
        return false;
    // Read again, the filters of before go.
    for (int i = 0; i < m_filterCount; ++i)
        m_filters[i]->release();
    // The array and its capacity stay for reuse; from here the count alone says which entries hold
    // a reference.
    m_filterCount = 0;
    if (m_filterCoordSys) {
        // A unit without a code (0) would make the filters take their buffer
        // distances as degrees: the units given stay then.
        TOruRef<IOruCoordSys> cs(m_filterCoordSys->getOruCoordSys());
        if (const int units = cs ? cs->getMapUnits() : 0)
            m_mapUnits = units;
    }
    auto query = oruQuery<IVxlQuery>(element, VXL_IID_QUERY);
    if (!query)
        return false;
    TOruRef<COruObjectList> list(query->getFilters());
    if (!list)
        return true;
    for (COruPosition* pos = list->getHeadPosition(); pos;) {
        TOruRef<IOruObject> object(list->getNext(pos));
        auto filterElement = oruQuery<IVxlSpatialFilter>(object.get(), VXL_IID_SPATIALFILTER);
        // An item that is no SPATIALFILTER is passed over and does not fail the read.
        if (!filterElement)
            continue;
        // Units and coordinate system go in at construction, so both must be settled before this
        // loop.
        TOruRef<CVxlSpatialFilter> filter(new CVxlSpatialFilter(m_filterCoordSys, m_mapUnits));
        if (!filter || !filter->read(filterElement.get()) || !appendFilter(filter.get()))
            return false;
    }
    return true;
}

void CVxlSpatialQuery::write(COruUString& out, bool withCoordSys) {
    appendHead(out, u"SPATIALQUERY");
    out.append(u" accuracy=\"");
    vxlAppendDouble(out, m_accuracy);
    out.append(u"\">\r\n");
    appendChildren(out, withCoordSys);
    for (int i = 0; i < m_filterCount; ++i) {
        m_filters[i]->toString(out);
        out.append(u"\r\n");
    }
    out.append(u"</SPATIALQUERY>");
}

void CVxlSpatialQuery::toString(COruUString& out) {
    write(out, true);
}

bool CVxlSpatialQuery::getFSInfo(COruUString& out) {
    write(out, false);
    return true;
}

CVxlSpatialQuery* CVxlSpatialQuery::castToSpatialQuery() {
    addRef();
    return this;
}

IOruQuery* CVxlSpatialQuery::getOruQuery() {
    return getOruSpatialQuery();
}

IOruSpatialQuery* CVxlSpatialQuery::getOruSpatialQuery() {
    TOruRef<COruSpatialQueryImpl> query(
        new COruSpatialQueryImpl(m_subFields, m_whereClause, m_orderBy));
    if (!query)
        return nullptr;
    setQuery(query.get());
    for (int i = 0; i < m_filterCount; ++i) {
        if (TOruRef<COruSpatialFilterImpl> filter{m_filters[i]->getOruSpatialFilter()})
            query->addSpatialFilter(filter.get());
    }
    return query.take();
}

void CVxlSpatialQuery::densifyFilters() {
    if (!(m_filterDensifyTolerance > 0))
        return;
    for (int i = 0; i < m_filterCount; ++i)
        m_filters[i]->densify(m_filterDensifyTolerance);
}

bool CVxlSpatialQuery::merge(CVxlQuery* other) {
    // A query merged into itself would chase its own end: the loop below compares with a count
    // that appendFilter raises at each step.
    if (!other || other == this)
        return true;
    if (!CVxlQuery::merge(other))
        return false;
    // Null here means that other has no spatial filters to add, and the merge is already complete.
    TOruRef<CVxlSpatialQuery> spatial(other->castToSpatialQuery());
    if (!spatial)
        return true;
    // Each filter is copied: the query merged in is often a layer's, part of
    // the service's configuration, which a request must never change (by
    // densifying its filters, for one).
    for (int i = 0; i < spatial->m_filterCount; ++i) {
        TOruRef<CVxlSpatialFilter> filter(spatial->m_filters[i]->copy());
        // Filters appended before a failure stay in this query.
        if (!filter || !appendFilter(filter.get()))
            return false;
    }
    return true;
}

CVxlSpatialFilter* CVxlSpatialQuery::getFilter(int index) {
    if (index < 0 || index >= m_filterCount)
        return nullptr;
    return oruWithRef(m_filters[index]);
}
