#pragma once

#include "VxlForward.h"

#include "CVxlAttrImpl.h"
#include "IVxlQuery.h"
#include "TVxlObject.h"

class COruObjectList;
class CVxlBufferImpl;
class CVxlCoordSysImpl;
class CVxlDensify;

// QUERY and SPATIALQUERY: the attributes of an attribute query, the first
// BUFFER, FEATURECOORDSYS and DENSIFY, and for a spatial query the first
// FILTERCOORDSYS and every SPATIALFILTER.
class CVxlQueryImpl : public TVxlObject<IVxlQuery, VXL_IID_QUERY> {
  public:
    explicit CVxlQueryImpl(CContext* parent);
    // Field names of subfields are qualified with `prefix` (a joined table).
    CVxlQueryImpl(COruUString& prefix, CContext* parent);
    ~CVxlQueryImpl() override;

    int read(xercesc::DOMElement* element);
    int readSpatialQuery(xercesc::DOMElement* element);
    // Replaces the subfield equal to `shapeField` (any case) by "#SHAPE#".
    void fixShapeField(COruUString& shapeField);
    void toString(COruUString& out, CFormatter* formatter) override;

    IVxlBuffer* getBuffer() override;
    IVxlCoordSys* getFeatureCoordSys() override;
    IVxlDensify* getDensify() override;
    CVxlAttrImpl* getAccuracy() override { return &m_accuracy; }
    CVxlAttrImpl* getJoinTables() override { return &m_joinTables; }
    CVxlAttrImpl* getJoinExpression() override { return &m_joinExpression; }
    CVxlAttrImpl* getWhereClause() override { return &m_where; }
    CVxlAttrImpl* getSubFields() override { return &m_subFields; }
    CVxlAttrImpl* getFeatureLimit() override { return &m_featureLimit; }
    CVxlAttrImpl* getSearchOrder() override { return &m_searchOrder; }
    CVxlAttrImpl* getFilterOperator() override { return &m_filterOperator; }
    CVxlAttrImpl* getOrderBy() override { return &m_orderBy; }
    int isSpatialQuery() override { return m_nSpatial; }
    IVxlCoordSys* getFilterCoordSys() override;
    IVxlDensify* getFilterDensify() override { return nullptr; }
    COruObjectList* getFilters() override;

  private:
    void prefixSubFields();

    CVxlBufferImpl* m_pBuffer = nullptr;
    CVxlCoordSysImpl* m_pFeatureCoordSys = nullptr;
    CVxlCoordSysImpl* m_pFilterCoordSys = nullptr;
    CVxlDensify* m_pDensify = nullptr;
    CVxlDensify* m_pFilterDensify = nullptr;
    COruObjectList* m_pFilters;
    CVxlAttrImpl m_accuracy;
    CVxlAttrImpl m_joinTables;
    CVxlAttrImpl m_joinExpression;
    CVxlAttrImpl m_where;
    CVxlAttrImpl m_escapedWhere;
    CVxlAttrImpl m_subFields;
    CVxlAttrImpl m_featureLimit;
    CVxlAttrImpl m_searchOrder;
    CVxlAttrImpl m_filterOperator;
    CVxlAttrImpl m_orderBy;
    int m_nSpatial = 0;
    COruUString m_prefix;
};
