#pragma once

#include "IOruSpatialQuery.h"
#include "TOruQueryImpl.h"

class COruSpatialFilterArrayImpl;

// An attribute query that also holds spatial filters; every filter must hold
// for a feature to be found.
class COruSpatialQueryImpl
    : public TOruQueryImpl<IOruSpatialQuery, ORU_IID_QUERY, ORU_IID_SPATIALQUERY> {
  public:
    // No filters, clip flag 0; otherwise as a new attribute query.
    COruSpatialQueryImpl(const COruUString& subFields, const COruUString& whereClause,
                         const COruUString& orderBy);
    ~COruSpatialQueryImpl() override;

    // The attribute merge; when it succeeds and `other` is a spatial query,
    // its filters are added to these (sharing the filter objects) and a clip
    // flag of 1 is taken over.
    int merge(IOruQuery* other) override;
    void addSpatialFilter(IOruSpatialFilter* filter) override;
    IOruSpatialFilterEnum* getSpatialFilters() override;
    void setClip(int clip) override { m_nClip = clip ? 1 : 0; }
    int getClip() const override { return m_nClip; }
    // A new query with the same subfields, where clause, order by and search
    // order, the same clip flag and clones of the filters (each sharing its
    // geometry).
    IOruObject* clone() const override;

    // The filter array (no reference added).
    COruSpatialFilterArrayImpl* getFilterArray() const { return m_pFilters; }

  private:
    COruSpatialFilterArrayImpl* m_pFilters;
    int32_t m_nClip = 0;
};
