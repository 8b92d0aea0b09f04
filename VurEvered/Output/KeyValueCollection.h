#pragma once

#include "COruObjectCollectionMixin.h"
#include "KeyValue.h"

// The reference-holding list of KeyValue pairs, in the order they were
// added. Used inside the image service only.
class KeyValueCollection : public COruObjectCollectionMixin,
                           public TOruObject<IOruObject, ORU_IID_KEYVALUECOLLECTION>,
                           public COruAllocated {
  public:
    KeyValueCollection() = default;
    KeyValueCollection(const KeyValueCollection&) = delete;
    KeyValueCollection& operator=(const KeyValueCollection&) = delete;

    // Element i with a reference added; null out of range.
    virtual KeyValue* get(int i) const;
    virtual int getCount() const { return int(getObjectCount()); }
    // A new collection holding the same elements (references added).
    IOruObject* clone() const override;
    // Appends at index getCount() (a reference added).
    virtual void add(const KeyValue& entry);

    // The first element whose key has the same code units as `key` (case
    // matters), with a reference added; null when none.
    KeyValue* Find(const COruUString& key) const;
    // The first element whose key equals `key` ignoring case, with a
    // reference added; null when none.
    KeyValue* FindNoCase(const COruUString& key) const;
};
