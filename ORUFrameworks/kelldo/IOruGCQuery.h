#pragma once

#include "IOruQuery.h"

// The query of a geocoding index search (interface id 60): an attribute
// query whose subfields name the fields wanted of every candidate, and which
// carries the index query expression that the geocoding index service
// evaluates over its indexes.
class IOruGCQuery : public IOruQuery {
  public:
    // The index query expression (the matching engine's query language).
    virtual const COruUString& getIndexExpression() const = 0;
    virtual void setIndexExpression(const COruUString& expression) = 0;
};
