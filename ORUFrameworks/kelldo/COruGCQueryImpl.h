#pragma once

#include "IOruGCQuery.h"
#include "TOruQueryImpl.h"

// The query of a geocoding index search: the field list, the where clause
// (unused by the index service), the index query expression and the order
// by text (unused).
class COruGCQueryImpl : public TOruQueryImpl<IOruGCQuery, ORU_IID_QUERY, ORU_IID_GCQUERY> {
  public:
    COruGCQueryImpl(const COruUString& subFields, const COruUString& whereClause,
                    const COruUString& indexExpression, const COruUString& orderBy)
        : TOruQueryImpl(subFields, whereClause, orderBy), m_indexExpression(indexExpression) {}

    const COruUString& getIndexExpression() const override { return m_indexExpression; }
    void setIndexExpression(const COruUString& expression) override {
        m_indexExpression = expression;
    }
    // A new query with the same texts and search order.
    IOruObject* clone() const override;

  private:
    COruUString m_indexExpression;
};
