#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IOruKey.h"

// A string key (compared code unit for code unit) or a long key. Keys of
// different kinds are never equal.
class COruKey : public TOruObject<IOruKey, ORU_IID_KEY>, public COruAllocated {
  public:
    enum Kind { STRING_KEY = 0, LONG_KEY = 1 };

    COruKey();
    explicit COruKey(const COruUString& text);
    explicit COruKey(long value);

    int compare(IOruKey* other) override;
    unsigned long hash() override;

    int getKind() const { return m_nKind; }
    const COruUString& getText() const { return m_text; }
    long getValue() const { return m_nValue; }

  private:
    int32_t m_nKind;
    COruUString m_text;
    long m_nValue;
};
