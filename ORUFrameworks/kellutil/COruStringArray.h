#pragma once

#include <cstddef>
#include <cstdint>

#include "COruString.h"

// Growable array of COruString values.
class COruStringArray {
  public:
    // Storage through the system allocator (no report on failure).
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p) noexcept;

    COruStringArray();
    COruStringArray(const COruStringArray& other);
    explicit COruStringArray(int capacity);
    COruStringArray& operator=(const COruStringArray& other);
    ~COruStringArray();

    int getCount() const { return m_nCount; }
    int getCapacity() const { return m_nCapacity; }

    // A copy of the string at `index`, an empty string outside 0 .. count - 1.
    COruString get(int index) const;
    COruString operator[](int index) const { return get(index); }

    // Replaces the contents by copies of `n` strings.
    void set(COruString* strings, int n);
    void setString(COruString& text, int index);
    void add(const COruString& text);
    // First index equal to `text` ignoring case, -1 when none.
    int find(COruString& text) const;

  private:
    friend class COruString;
    // Takes `items` (count strings in an array of capacity strings) as contents.
    void adopt(COruString* items, int count, int capacity);
    void destroy();

    int32_t m_nCount = 0;
    int32_t m_nCapacity = 0;
    COruString* m_pItems = nullptr;
};
