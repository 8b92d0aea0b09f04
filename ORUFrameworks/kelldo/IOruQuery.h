#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class COruPt;
class COruUString;
class IOruCoordSys;

// An attribute query (interface id 32): what a search of a table or feature
// class returns and under which condition.
class IOruQuery : public IOruObject {
  public:
    // Table names separated by blanks.
    virtual void setJoinTables(const COruUString& tables) = 0;
    virtual const COruUString& getJoinTables() const = 0;
    // Join conditions separated by ";".
    virtual void setJoinExpression(const COruUString& expression) = 0;
    virtual const COruUString& getJoinExpression() const = 0;
    // An SQL condition; empty means none.
    virtual void setWhereClause(const COruUString& where) = 0;
    virtual const COruUString& getWhereClause() const = 0;
    virtual void setOrderBy(const COruUString& orderBy) = 0;
    virtual const COruUString& getOrderBy() const = 0;
    // Field names separated by blanks; "#ALL#" means every field.
    virtual void setSubFields(const COruUString& subFields) = 0;
    virtual const COruUString& getSubFields() const = 0;
    // Generalization tolerance of the returned geometries; 0 for none.
    virtual void setAccuracy(double accuracy) = 0;
    virtual double getAccuracy() const = 0;
    // Where the accuracy is measured when it is converted between systems.
    virtual void setAccuracyPoint(const COruPt& point) = 0;
    // 1 and the point when one was set; 0 and `point` untouched otherwise.
    virtual int getAccuracyPoint(COruPt& point) const = 0;
    // The system of the filter geometries. Null is ignored; otherwise the
    // new system is held with a reference added and the old one released.
    virtual void setFilterCoordSys(IOruCoordSys* coordSys) = 0;
    // With a reference added; null only while no coordinate-system library
    // provides default systems (see coordsysfactory.h).
    virtual IOruCoordSys* getFilterCoordSys() const = 0;
    // The system in which features are wanted; as the filter system.
    virtual void setFeatureCoordSys(IOruCoordSys* coordSys) = 0;
    virtual IOruCoordSys* getFeatureCoordSys() const = 0;
    // Densify step of returned polylines and polygons when above 0.
    virtual void setDensifyTolerance(double tolerance) = 0;
    virtual double getDensifyTolerance() const = 0;
    // ORU_SEARCH_... codes.
    virtual void setSearchOrder(int order) = 0;
    virtual int getSearchOrder() const = 0;
    // Combines another query into this one so that its restrictions also
    // hold. 1 when merged (or `other` is null); 0 when refused because the
    // other's where clause is not one balanced expression: this query is
    // then unchanged.
    virtual int merge(IOruQuery* other) = 0;
};
