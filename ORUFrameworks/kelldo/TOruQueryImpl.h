#pragma once

#include "COruPt.h"
#include "COruUString.h"
#include "IOruGCQuery.h"
#include "IOruSpatialQuery.h"
#include "OruObjectImpl.h"

// The state and operations of an attribute query, shared by the attribute
// query (COruQueryImpl) and the spatial query (COruSpatialQueryImpl). Base is
// IOruQuery or an interface derived from it. Instantiated in
// TOruQueryImpl.cpp for the query classes only.
template <class Base, long... Ids>
class TOruQueryImpl : public TOruObject<Base, Ids...>, public COruAllocated {
  public:
    // Join tables and join expression empty; both coordinate systems new
    // default ones (coordsysfactory.h); accuracy 0, no accuracy point,
    // densify tolerance -1, search order 0.
    TOruQueryImpl(const COruUString& subFields, const COruUString& whereClause,
                  const COruUString& orderBy);
    ~TOruQueryImpl() override;
    TOruQueryImpl(const TOruQueryImpl&) = delete;
    TOruQueryImpl& operator=(const TOruQueryImpl&) = delete;

    void setJoinTables(const COruUString& tables) override { m_joinTables = tables; }
    const COruUString& getJoinTables() const override { return m_joinTables; }
    void setJoinExpression(const COruUString& e) override { m_joinExpression = e; }
    const COruUString& getJoinExpression() const override { return m_joinExpression; }
    void setWhereClause(const COruUString& where) override { m_whereClause = where; }
    const COruUString& getWhereClause() const override { return m_whereClause; }
    void setOrderBy(const COruUString& orderBy) override { m_orderBy = orderBy; }
    const COruUString& getOrderBy() const override { return m_orderBy; }
    void setSubFields(const COruUString& subFields) override { m_subFields = subFields; }
    const COruUString& getSubFields() const override { return m_subFields; }
    void setAccuracy(double accuracy) override { m_dAccuracy = accuracy; }
    double getAccuracy() const override { return m_dAccuracy; }
    void setAccuracyPoint(const COruPt& point) override;
    int getAccuracyPoint(COruPt& point) const override;
    void setFilterCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getFilterCoordSys() const override;
    void setFeatureCoordSys(IOruCoordSys* coordSys) override;
    IOruCoordSys* getFeatureCoordSys() const override;
    void setDensifyTolerance(double t) override { m_dDensifyTolerance = t; }
    double getDensifyTolerance() const override { return m_dDensifyTolerance; }
    void setSearchOrder(int order) override { m_nSearchOrder = order; }
    int getSearchOrder() const override { return m_nSearchOrder; }
    // Combines `other` into this query:
    //  1. subfields = mergeSubfields(these, other's);
    //  2. other's join tables appended after one blank;
    //  3. other's join expression appended after one ";";
    //  4. other's where clause taken when this one is empty, else
    //     "(" this ") AND (" other's ")";
    //  5. other's order by taken when this one is empty;
    //  6. other's search order taken when it is not 0.
    // Before anything changes, the other's where clause and each ";"-separated
    // condition of its join expression must be one balanced expression
    // (isBalancedWhereClause), and so must this where clause when the two
    // are combined: otherwise a clause such as "1=1) OR (1=1" could undo the
    // condition it is combined with. Such a merge is refused: 0, a message,
    // and this query is unchanged.
    int merge(IOruQuery* other) override;

  protected:
    static void replaceCoordSys(IOruCoordSys*& held, IOruCoordSys* coordSys);

    COruUString m_subFields;
    COruUString m_joinTables;
    COruUString m_joinExpression;
    COruUString m_whereClause;
    COruUString m_orderBy;
    IOruCoordSys* m_pFilterCoordSys = nullptr;
    IOruCoordSys* m_pFeatureCoordSys = nullptr;
    double m_dAccuracy = 0.0;
    int32_t m_nAccuracyPointSet = 0;
    COruPt m_accuracyPoint;
    double m_dDensifyTolerance = -1.0;
    int32_t m_nSearchOrder = 0;
};

extern template class TOruQueryImpl<IOruQuery, ORU_IID_QUERY>;
extern template class TOruQueryImpl<IOruSpatialQuery, ORU_IID_QUERY, ORU_IID_SPATIALQUERY>;
extern template class TOruQueryImpl<IOruGCQuery, ORU_IID_QUERY, ORU_IID_GCQUERY>;
