#pragma once

#include <cstdint>

#include "COruUString.h"
#include "IOruKey.h"

// A string key (compared code unit for code unit) or a long key. Keys of
// different kinds are never equal. A long key is 32 bits, as the keys of the
// services' dictionaries have always been: a wider argument keeps its low 32
// bits (two's complement), so 5 and 5 + 2^32 name the same key.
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
    int32_t m_nValue;
};
