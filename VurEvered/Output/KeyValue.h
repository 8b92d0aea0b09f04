#pragma once

#include "COruUString.h"
#include "OruObjectImpl.h"

enum { ORU_IID_KEYVALUE = 3000, ORU_IID_KEYVALUECOLLECTION = 3001 };

// A key text and the object it stands for (one reference held, may be
// null): an entry of the output plug-in registry (image type -> plug-in)
// and of the request model's look-ups.
class KeyValue : public TOruObject<IOruObject, ORU_IID_KEYVALUE>, public COruAllocated {
  public:
    KeyValue(const COruUString& key, IOruObject* value) : m_key(key), m_value(oruWithRef(value)) {}
    KeyValue(const KeyValue& other)
        : TOruObject(other), m_key(other.m_key), m_value(oruWithRef(other.m_value)) {}
    KeyValue& operator=(const KeyValue&) = delete;
    ~KeyValue() override { oruRelease(m_value); }

    // Copies the key and shares the value.
    IOruObject* clone() const override { return new KeyValue(*this); }
    const COruUString& getKey() const { return m_key; }
    // The value with a reference added, or null.
    IOruObject* getValue() const { return oruWithRef(m_value); }

  private:
    COruUString m_key;
    IOruObject* m_value;
};
