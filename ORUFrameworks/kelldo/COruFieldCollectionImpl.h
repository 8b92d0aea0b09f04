#pragma once

#include "COruObjectCollectionMixin.h"
#include "IOruFieldCollection.h"
#include "OruObjectImpl.h"

class COruUString;

// The field descriptions of a table or row.
class COruFieldCollectionImpl : public TOruObject<IOruFieldCollection, ORU_IID_FIELDCOLLECTION>,
                                public COruObjectCollectionMixin,
                                public COruAllocated {
  public:
    // n empty entries (none for n <= 0).
    explicit COruFieldCollectionImpl(int n = 0);
    // The fields of the array, each with a reference added.
    COruFieldCollectionImpl(IOruObject** fields, unsigned long n);
    COruFieldCollectionImpl(const COruFieldCollectionImpl& other) = default;

    // Entry i itself as a field. Subclasses answer the entry too: a reader
    // of many rows of one collection takes the fields it read once for as
    // long as the entries' change count stays the same.
    IOruField* getField(int i) const override;
    int getFieldCount() const override { return static_cast<int>(getObjectCount()); }
    int find(const COruUString& name) const override;
    // A copy whose fields are clones of these.
    IOruObject* clone() const override;

    // The first field whose name equals `name` ignoring letter case, with a
    // reference added, or null.
    IOruField* get(const COruUString& name) const;
};
