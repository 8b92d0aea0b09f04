#pragma once

#include "IOruDataset.h"

class IOruCursor;
class IOruQuery;

// A dataset that can be searched with a query.
class IOruSearchable : public IOruDataset {
  public:
    // A new cursor over the rows the query selects (one reference for the
    // caller), or null when no cursor can be made.
    virtual IOruCursor* search(IOruQuery* query) = 0;
};
