#pragma once

#include "COruKey.h"
#include "IOruHashedObject.h"

// A key and the object stored under it (one reference each).
class COruObjectDictionaryEntry : public TOruObject<IOruHashedObject, ORU_IID_HASHEDOBJECT>,
                                  public COruAllocated {
  public:
    COruObjectDictionaryEntry(const COruUString& key, IOruObject* object);
    COruObjectDictionaryEntry(long key, IOruObject* object);
    ~COruObjectDictionaryEntry() override;
    COruObjectDictionaryEntry(const COruObjectDictionaryEntry&) = delete;
    COruObjectDictionaryEntry& operator=(const COruObjectDictionaryEntry&) = delete;

    int compare(IOruKey* key) override;
    IOruKey* key() override;
    // The object with one reference added (null when none was given).
    IOruObject* object();

  private:
    COruKey* m_pKey;
    IOruObject* m_pObject;
};
