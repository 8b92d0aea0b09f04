#pragma once

#include <cstdint>

#include "COruQueryImpl.h"
#include "COruSpatialFilterArrayImpl.h"
#include "COruSpatialFilterEnumImpl.h"
#include "COruUString.h"
#include "IOruRasterQuery.h"
#include "IOruSpatialFilter.h"
#include "OruObjectImpl.h"

// The raster query the image service hands to a raster source. Its
// attribute part is an attribute query of the data-object library; its
// spatial filters are its own, so that a search area can be replaced
// (setSpatialFilter).
//
// A new query: no filters, spatial filters in use, output size 0 by 0 (a
// search answers nothing until a size is set) and the pixel window from
// column 0, row 0, as wide and high as any raster can be (2^31 - 1 cells).
class COruRQueryImpl : public TOruObject<IOruRasterQuery, ORU_IID_QUERY, ORU_IID_SPATIALQUERY>,
                       public COruAllocated {
  public:
    static constexpr long kWholeRaster = INT32_MAX;

    COruRQueryImpl(const COruUString& subFields, const COruUString& whereClause,
                   const COruUString& orderBy)
        : m_pQuery(new COruQueryImpl(subFields, whereClause, orderBy)),
          m_pFilters(new COruSpatialFilterArrayImpl()) {}
    ~COruRQueryImpl() override {
        oruRelease(m_pQuery);
        oruRelease(m_pFilters);
    }
    COruRQueryImpl(const COruRQueryImpl&) = delete;
    COruRQueryImpl& operator=(const COruRQueryImpl&) = delete;

    // False when the query could not get the memory for its parts.
    bool isValid() const { return m_pQuery && m_pFilters; }

    // IOruQuery, through the attribute query.
    void setJoinTables(const COruUString& t) override {
        if (m_pQuery)
            m_pQuery->setJoinTables(t);
    }
    const COruUString& getJoinTables() const override {
        return m_pQuery ? m_pQuery->getJoinTables() : empty();
    }
    void setJoinExpression(const COruUString& e) override {
        if (m_pQuery)
            m_pQuery->setJoinExpression(e);
    }
    const COruUString& getJoinExpression() const override {
        return m_pQuery ? m_pQuery->getJoinExpression() : empty();
    }
    void setWhereClause(const COruUString& w) override {
        if (m_pQuery)
            m_pQuery->setWhereClause(w);
    }
    const COruUString& getWhereClause() const override {
        return m_pQuery ? m_pQuery->getWhereClause() : empty();
    }
    void setOrderBy(const COruUString& o) override {
        if (m_pQuery)
            m_pQuery->setOrderBy(o);
    }
    const COruUString& getOrderBy() const override {
        return m_pQuery ? m_pQuery->getOrderBy() : empty();
    }
    void setSubFields(const COruUString& s) override {
        if (m_pQuery)
            m_pQuery->setSubFields(s);
    }
    const COruUString& getSubFields() const override {
        return m_pQuery ? m_pQuery->getSubFields() : empty();
    }
    void setAccuracy(double a) override {
        if (m_pQuery)
            m_pQuery->setAccuracy(a);
    }
    double getAccuracy() const override { return m_pQuery ? m_pQuery->getAccuracy() : 0.0; }
    void setAccuracyPoint(const COruPt& p) override {
        if (m_pQuery)
            m_pQuery->setAccuracyPoint(p);
    }
    int getAccuracyPoint(COruPt& p) const override {
        return m_pQuery ? m_pQuery->getAccuracyPoint(p) : 0;
    }
    void setFilterCoordSys(IOruCoordSys* cs) override {
        if (m_pQuery)
            m_pQuery->setFilterCoordSys(cs);
    }
    IOruCoordSys* getFilterCoordSys() const override {
        return m_pQuery ? m_pQuery->getFilterCoordSys() : nullptr;
    }
    void setFeatureCoordSys(IOruCoordSys* cs) override {
        if (m_pQuery)
            m_pQuery->setFeatureCoordSys(cs);
    }
    IOruCoordSys* getFeatureCoordSys() const override {
        return m_pQuery ? m_pQuery->getFeatureCoordSys() : nullptr;
    }
    void setDensifyTolerance(double t) override {
        if (m_pQuery)
            m_pQuery->setDensifyTolerance(t);
    }
    double getDensifyTolerance() const override {
        return m_pQuery ? m_pQuery->getDensifyTolerance() : -1.0;
    }
    void setSearchOrder(int o) override {
        if (m_pQuery)
            m_pQuery->setSearchOrder(o);
    }
    int getSearchOrder() const override { return m_pQuery ? m_pQuery->getSearchOrder() : 0; }
    // The attribute merge; when it succeeds, the other query's spatial
    // filters are added to these and a clip flag of 1 is taken over.
    int merge(IOruQuery* other) override {
        if (!other || other == static_cast<IOruQuery*>(this))
            return 1;
        if (!m_pQuery || !m_pQuery->merge(other))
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
            if (otherSpatial->getClip())
                m_nClip = 1;
        }
        return 1;
    }

    // IOruSpatialQuery.
    void addSpatialFilter(IOruSpatialFilter* filter) override {
        if (filter && m_pFilters)
            m_pFilters->add(filter);
    }
    IOruSpatialFilterEnum* getSpatialFilters() override {
        return new COruSpatialFilterEnumImpl(m_pFilters);
    }
    void setClip(int clip) override { m_nClip = clip ? 1 : 0; }
    int getClip() const override { return m_nClip; }

    // IOruRasterQuery.
    IOruCoordSys* getCoordSys() override { return getFilterCoordSys(); }
    void setPixelWindow(long x, long y, long width, long height) override {
        m_window[0] = x;
        m_window[1] = y;
        m_window[2] = width;
        m_window[3] = height;
    }
    void getPixelWindow(long& x, long& y, long& width, long& height) override {
        x = m_window[0];
        y = m_window[1];
        width = m_window[2];
        height = m_window[3];
    }
    void setUseSpatialFilters(int use) override { m_nUseSpatialFilters = use ? 1 : 0; }
    int getUseSpatialFilters() override { return m_nUseSpatialFilters; }
    void setSize(long width, long height) override {
        m_nWidth = width;
        m_nHeight = height;
    }
    void getSize(long& width, long& height) override {
        width = m_nWidth;
        height = m_nHeight;
    }

    // Makes `filter` the only spatial filter (null: no filter).
    void setSpatialFilter(IOruSpatialFilter* filter) {
        COruSpatialFilterArrayImpl* fresh = new COruSpatialFilterArrayImpl();
        if (!fresh)
            return;
        oruRelease(m_pFilters);
        m_pFilters = fresh;
        addSpatialFilter(filter);
    }

    // A new query with the same attribute part (as the attribute query
    // clones it), clones of the filters and the same window, size and
    // switches.
    IOruObject* clone() const override {
        TOruRef<COruRQueryImpl> copy(
            new COruRQueryImpl(getSubFields(), getWhereClause(), getOrderBy()));
        if (!copy || !copy->isValid())
            return nullptr;
        copy->setSearchOrder(getSearchOrder());
        if (m_pFilters) {
            IOruObject* filters = m_pFilters->clone();
            if (!filters)
                return nullptr;
            oruRelease(copy->m_pFilters);
            copy->m_pFilters = static_cast<COruSpatialFilterArrayImpl*>(filters);
        }
        copy->m_nClip = m_nClip;
        for (int i = 0; i < 4; ++i)
            copy->m_window[i] = m_window[i];
        copy->m_nUseSpatialFilters = m_nUseSpatialFilters;
        copy->m_nWidth = m_nWidth;
        copy->m_nHeight = m_nHeight;
        return static_cast<IOruRasterQuery*>(copy.take());
    }

  private:
    static const COruUString& empty() {
        static const COruUString text;
        return text;
    }

    COruQueryImpl* m_pQuery;
    COruSpatialFilterArrayImpl* m_pFilters;
    int32_t m_nClip = 0;
    long m_window[4] = {0, 0, kWholeRaster, kWholeRaster};
    int32_t m_nUseSpatialFilters = 1;
    long m_nWidth = 0;
    long m_nHeight = 0;
};
