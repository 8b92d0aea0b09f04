#pragma once

#include "IVxlObject.h"

class COruObjectList;
class CVxlAttrImpl;
class IVxlQuery;

// A named query of a layer (STOREDQUERY).
class IVxlStoredQuery : public IVxlObject {
  public:
    // The query with a reference for the caller, or null.
    virtual IVxlQuery* getQuery() = 0;
    // The IVxlSQVar objects with a reference for the caller.
    virtual COruObjectList* getSQVars() = 0;
    virtual CVxlAttrImpl* getName() = 0;
};
