#pragma once

#include "IOruSearchable.h"

class IOruField;
class IOruFieldCollection;
class IOruRow;

// A table of rows (interface id 42).
class IOruTable : public IOruSearchable {
  public:
    // The field with a reference added, or null.
    virtual IOruField* getField(int i) = 0;
    virtual int getFieldCount() = 0;
    // The field collection with a reference added, or null.
    virtual IOruFieldCollection* getFields() = 0;
    // The field of that name with a reference added, or null.
    virtual IOruField* getField(const COruUString& name) = 0;
    // The row of a record number with the given fields (blank-separated
    // names or "#ALL#"), reference added, or null.
    virtual IOruRow* getRecord(unsigned long recordNumber, const COruUString& subFields) = 0;
    // Number of records the query selects; a null query counts all.
    virtual int getRecCount(IOruQuery* query) = 0;
};
