#pragma once

#include "OruObjectImpl.h"

class COruUString;
class IVxlObject;

// Base of every node of the request service model. A node reads itself once
// from a parsed request element and writes itself back as text. Nodes are
// created with new (storage through oruMalloc) and end through release.
class CVxlObject : public TOruObject<IOruObject>, public COruAllocated {
  public:
    CVxlObject() = default;
    CVxlObject(const CVxlObject&) = delete;
    CVxlObject& operator=(const CVxlObject&) = delete;
    ~CVxlObject() override = default;

    // Reads the node from `element` (owned by the caller): true on success.
    virtual bool read(IVxlObject* element) = 0;
    // Appends the node's text to `out`.
    virtual void toString(COruUString& out) = 0;
};
