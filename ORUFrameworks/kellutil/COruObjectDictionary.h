#pragma once

#include "COruUString.h"
#include "IOruObject.h"
#include "OruObjectImpl.h"

class COruChainedHashTableImpl;

// Reference-holding dictionary of objects keyed by a string (compared
// exactly) or by a long integer. Its table has a fixed number of buckets.
class COruObjectDictionary : public TOruObject<IOruObject, ORU_IID_OBJECTDICTIONARY>,
                             public COruAllocated {
  public:
    explicit COruObjectDictionary(int size);
    ~COruObjectDictionary() override;
    COruObjectDictionary(const COruObjectDictionary&) = delete;
    COruObjectDictionary& operator=(const COruObjectDictionary&) = delete;

    // 1 when the dictionary holds at least one entry (true means not empty).
    virtual int isEmpty();
    // 1 when stored; 0 when the key is already present (the first object
    // stays) or `object` is null.
    virtual int insert(const COruUString& key, IOruObject* object);
    virtual int remove(const COruUString& key);
    // The object with one reference added, or null.
    virtual IOruObject* search(const COruUString& key);
    virtual int doesExist(const COruUString& key);
    virtual int insert(long key, IOruObject* object);
    virtual int remove(long key);
    virtual IOruObject* search(long key);
    virtual int doesExist(long key);
    // Drops every entry; the table keeps its size.
    virtual void removeAll();
    // Puts `object` under `key` in place of the object stored there, or adds
    // it: 1 when stored; 0 when `object` is null or the entry cannot be made,
    // and then the dictionary is unchanged (the old object stays).
    virtual int replace(const COruUString& key, IOruObject* object);

    // The table's bucket count and entry count.
    unsigned long tableSize() const;
    unsigned long count() const;
    // Rehashes into a table built for `size` (not locked: see the MT class).
    void resize(unsigned long size);

  protected:
    COruChainedHashTableImpl* m_pTable;
};
