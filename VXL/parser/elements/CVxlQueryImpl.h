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
    // The attributes in reading order.
    enum Attr {
        A_SUBFIELDS,
        A_JOINTABLES,
        A_JOINEXPRESSION,
        A_WHERE,
        A_WHERE_ESCAPED,
        A_ORDERBY,
        A_FEATURELIMIT,
        A_ACCURACY,
        A_SEARCHORDER,
        A_FILTEROPERATOR,
        A_COUNT
    };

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
    CVxlAttrImpl* getAccuracy() override { return &m_attrs[A_ACCURACY]; }
    CVxlAttrImpl* getJoinTables() override { return &m_attrs[A_JOINTABLES]; }
    CVxlAttrImpl* getJoinExpression() override { return &m_attrs[A_JOINEXPRESSION]; }
    CVxlAttrImpl* getWhereClause() override { return &m_attrs[A_WHERE]; }
    CVxlAttrImpl* getSubFields() override { return &m_attrs[A_SUBFIELDS]; }
    CVxlAttrImpl* getFeatureLimit() override { return &m_attrs[A_FEATURELIMIT]; }
    CVxlAttrImpl* getSearchOrder() override { return &m_attrs[A_SEARCHORDER]; }
    CVxlAttrImpl* getFilterOperator() override { return &m_attrs[A_FILTEROPERATOR]; }
    CVxlAttrImpl* getOrderBy() override { return &m_attrs[A_ORDERBY]; }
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
    CVxlAttrImpl m_attrs[A_COUNT];
    int m_nSpatial = 0;
    COruUString m_prefix;
};
