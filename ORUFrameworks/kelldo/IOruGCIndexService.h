#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class IOruCursor;
class IOruQuery;

// The geocoding index service of one feature class, index directory and
// geocoding style (interface id 61). Feature classes hand it out through
// getGCIndexService and getGCIndexService2.
//
// Virtual operations in slot order after those of IOruObject: findCandidates.
class IOruGCIndexService : public IOruObject {
  public:
    // Runs the index query expression of `query` (a geocoding query, id 60)
    // over the indexes and gives a new cursor (one reference) over the
    // features whose record numbers it selects, each with the fields the
    // query's subfields name. Null when `query` is null. A query that cannot
    // be run gives a cursor without candidates. `spellingSensitivity` (0 to
    // 900) widens or narrows the fuzzy terms of the expression.
    virtual IOruCursor* findCandidates(IOruQuery* query, double spellingSensitivity) = 0;
};
