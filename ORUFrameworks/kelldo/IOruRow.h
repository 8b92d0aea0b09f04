#pragma once

#include "IOruData.h"

class COruUString;
class COruVariant;
class IOruField;

// One record: a value per field (interface id 35).
class IOruRow : public IOruData {
  public:
    // The field with a reference added, or null outside 0 .. count - 1.
    virtual IOruField* getField(int i) const = 0;
    virtual int getFieldCount() const = 0;
    // The value with a reference added, or null (no value, bad index).
    virtual COruVariant* getValue(int i) const = 0;
    // Index of the first field of that name (letter case ignored), or -1.
    virtual int find(const COruUString& name) const = 0;
    // The text describing value i; empty when there is none or i is out of
    // range. Owned by the row.
    virtual const COruUString& getValueDescription(int i) const = 0;
};
