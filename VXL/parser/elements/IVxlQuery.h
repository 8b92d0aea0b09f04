#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;
class IVxlBuffer;
class IVxlCoordSys;
class IVxlDensify;

// An attribute query (QUERY) or an attribute query with spatial filters
// (SPATIALQUERY). Child getters add a reference for the caller.
class IVxlQuery : public IVxlObject {
  public:
    virtual IVxlBuffer* getBuffer() = 0;
    virtual IVxlCoordSys* getFeatureCoordSys() = 0;
    virtual IVxlDensify* getDensify() = 0;
    virtual CVxlAttrImpl* getAccuracy() = 0;
    virtual CVxlAttrImpl* getJoinTables() = 0;
    virtual CVxlAttrImpl* getJoinExpression() = 0;
    // As read, not escaped.
    virtual CVxlAttrImpl* getWhereClause() = 0;
    virtual CVxlAttrImpl* getSubFields() = 0;
    virtual CVxlAttrImpl* getFeatureLimit() = 0;
    virtual CVxlAttrImpl* getSearchOrder() = 0;
    virtual CVxlAttrImpl* getFilterOperator() = 0;
    virtual CVxlAttrImpl* getOrderBy() = 0;
    virtual int isSpatialQuery() = 0;
    virtual IVxlCoordSys* getFilterCoordSys() = 0;
    // Never read from a document: always null.
    virtual IVxlDensify* getFilterDensify() = 0;
    // The filters (IVxlSpatialFilter) in document order; never null.
    virtual COruObjectList* getFilters() = 0;
};
