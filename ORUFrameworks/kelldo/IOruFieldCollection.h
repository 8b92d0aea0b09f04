#pragma once

#include "IOruObject.h"
#include "OruDataIds.h"

class COruUString;
class IOruField;

// The fields of a table or row (interface id 14).
class IOruFieldCollection : public IOruObject {
  public:
    // The field with a reference added; null for an empty entry or an index
    // outside 0 .. count - 1.
    virtual IOruField* getField(int i) const = 0;
    virtual int getFieldCount() const = 0;
    // Index of the first field of that name (letter case ignored), or -1.
    virtual int find(const COruUString& name) const = 0;
};
