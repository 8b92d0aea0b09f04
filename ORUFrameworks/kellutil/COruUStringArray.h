#pragma once

#include <cstdint>

#include "COruUString.h"

// Growable array of COruUString values. What it stores is trimmed of white
// space at both ends. Out-of-range positions answer an empty string.
class COruUStringArray : public COruAllocated {
  public:
    COruUStringArray();
    explicit COruUStringArray(int capacity);
    COruUStringArray(const COruUStringArray& other);
    COruUStringArray& operator=(const COruUStringArray& other);
    virtual ~COruUStringArray();

    int getCount() const { return m_nCount; }
    int getCapacity() const { return m_nCapacity; }
    // Count and capacity become 0; the storage is destroyed.
    void clear();

    COruUString& get(int index);
    const COruUString& get(int index) const;
    COruUString& operator[](int index) { return get(index); }
    const COruUString& operator[](int index) const { return get(index); }

    // Assigns at `index` (0 .. count - 1); false outside.
    bool set(COruUString& text, int index);

    // Appends a trimmed copy.
    void add(const COruUString& text);
    void add(const UChar* text, int length);
    // Appends the strings of `other` in order; with `unique` only those not
    // found already. Null adds nothing.
    void add(COruUStringArray* other, int unique);

    // First index equal to `text` ignoring case, -1 when none.
    int find(const COruUString& text) const;

    bool remove(int index);
    // Removes the first string equal to `text` (every one with `all`).
    bool remove(COruUString& text, int all);

  private:
    bool reserve(int capacity);
    COruUString& emptyString() const;

    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    COruUString* m_pItems = nullptr;
    mutable COruUString m_empty;
};
