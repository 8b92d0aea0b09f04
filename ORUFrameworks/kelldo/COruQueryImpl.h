#pragma once

#include "TOruQueryImpl.h"

// An attribute query: fields, where clause, joins, order, coordinate systems
// and the accuracy and densification of returned features.
class COruQueryImpl : public TOruQueryImpl<IOruQuery, ORU_IID_QUERY> {
  public:
    COruQueryImpl(const COruUString& subFields, const COruUString& whereClause,
                  const COruUString& orderBy)
        : TOruQueryImpl(subFields, whereClause, orderBy) {}

    // A new query with the same subfields, where clause, order by and search
    // order; everything else as a new query has it.
    IOruObject* clone() const override;
};
