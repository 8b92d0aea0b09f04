#pragma once

#include <cstdint>

#include "CVxlQuery.h"

class CVxlSpatialFilter;
class IOruSpatialQuery;

// A query with spatial filters (SPATIALQUERY). Layers hold their query as a
// spatial query; the filters are kept in element order.
class CVxlSpatialQuery : public CVxlQuery {
  public:
    // No filters; otherwise as a new attribute query.
    explicit CVxlSpatialQuery(int mapUnits);
    ~CVxlSpatialQuery() override;

    // The query part, then one filter node per SPATIALFILTER. False when a
    // filter fails to read: the filters read before it are kept.
    bool read(IVxlObject* element) override;
    // Appends the SPATIALQUERY element text with the filters.
    void toString(COruUString& out) override;

    // This node with a reference added.
    CVxlSpatialQuery* castToSpatialQuery() override;
    // The SPATIALQUERY text without the coordinate-system lines; true.
    bool getFSInfo(COruUString& out) override;
    // getOruSpatialQuery.
    IOruQuery* getOruQuery() override;
    // Densifies every filter geometry by the filter densify tolerance when
    // that is above 0.
    void densifyFilters() override;
    // The attribute merge; when it succeeds and `other` is a spatial query,
    // its filters are appended (shared, a reference added to each). False
    // when the attribute merge is refused (nothing changed) or no memory is
    // left for the filters.
    bool merge(CVxlQuery* other) override;

    // A new data-object spatial query from the current settings and the
    // filters' data-object filters (one reference for the caller), or null.
    IOruSpatialQuery* getOruSpatialQuery();

    int getFilterCount() const { return m_filterCount; }
    // Filter `index` with a reference added; null outside 0 to count-1.
    CVxlSpatialFilter* getFilter(int index);

  private:
    // Appends `filter` (the list takes a reference of its own); false when
    // no memory is left for it.
    bool appendFilter(CVxlSpatialFilter* filter);
    // The written form; the coordinate-system lines only with `withCoordSys`.
    void write(COruUString& out, bool withCoordSys);

    CVxlSpatialFilter** m_filters = nullptr;
    int32_t m_filterCount = 0;
    int32_t m_filterCapacity = 0;
};
