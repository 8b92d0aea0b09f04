#pragma once

#include "IOruObject.h"
#include "VxlIds.h"

class COruUString;
class CFormatter;

// Base of every parse-tree object of the request protocol.
class IVxlObject : public IOruObject {
  public:
    // The element name as it stood in the document read (empty when not read).
    virtual const COruUString* getTagName() = 0;
    // Writes toString of the object (no formatter) to standard output.
    virtual void println() = 0;
    // Appends the object's XML text to `out` (never cleared first).
    virtual void toString(COruUString& out, CFormatter* formatter) = 0;
};
