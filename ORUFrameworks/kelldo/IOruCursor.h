#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class COruUString;
class IOruRow;

// The rows of one search, in order (interface id 0).
class IOruCursor : public IOruObject {
  public:
    // The next row (a feature for feature classes) with a reference added,
    // or null when none is left.
    virtual IOruRow* next() = 0;
    // 1 while rows remain.
    virtual int hasMore() = 0;
    // Back before the first row.
    virtual void reset() = 0;
    // The code page name of the data source's text.
    virtual void getCodePage(COruUString& codePage) = 0;
    // 0 when the search failed.
    virtual int isValid() = 0;
    // The data source's error text.
    virtual void getError(COruUString& text) = 0;
};
