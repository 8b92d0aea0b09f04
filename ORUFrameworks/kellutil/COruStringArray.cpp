/*
 * Holds COruString elements in one new[] block, of which the first m_nCount slots are in use.
 * Methods that need a larger or different block fill it first and then pass it to adopt, which
 * frees the old block. Allocation failure shows up as null, and add and set then leave the array
 * as it was.
 */
#include "COruStringArray.h"

#include <cstdlib>

namespace {
constexpr int kStringGrowBy = 32;
}

void* COruStringArray::operator new(std::size_t size) noexcept {
    return std::malloc(size);
}
void COruStringArray::operator delete(void* p) noexcept {
    std::free(p);
}

COruStringArray::COruStringArray() {}

COruStringArray::COruStringArray(const COruStringArray& other) {
    *this = other;
}

COruStringArray::COruStringArray(int capacity) {
    if (capacity > 0) {
        // This only reserves slots: the count stays 0, so get and setString reach none of them
        // until add is called.
        m_pItems = new COruString[capacity];
        m_nCapacity = m_pItems ? capacity : 0;
    }
}

COruStringArray& COruStringArray::operator=(const COruStringArray& other) {
    if (this == &other)
        return *this;
    // The old contents go before the allocation, so a failure here leaves the array empty, not
    // unchanged.
    destroy();
    if (other.m_nCapacity >= 1) {
        COruString* items = new COruString[other.m_nCapacity];
        if (!items)
            return *this;
        for (int i = 0; i < other.m_nCount; ++i)
            items[i] = other.m_pItems[i];
        adopt(items, other.m_nCount, other.m_nCapacity);
    }
    return *this;
}

COruStringArray::~COruStringArray() {
    destroy();
}

void COruStringArray::destroy() {
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nCount = m_nCapacity = 0;
}

// `items` must come from new COruString[], since destroy uses delete[], and must not be the
// current block, which is freed first.
void COruStringArray::adopt(COruString* items, int count, int capacity) {
    destroy();
    m_pItems = items;
    m_nCount = count;
    m_nCapacity = capacity;
}

COruString COruStringArray::get(int index) const {
    if (index < 0 || index >= m_nCount)
        return COruString();
    return m_pItems[index];
}

void COruStringArray::set(COruString* strings, int n) {
    if (!strings || n < 1) {
        destroy();
        return;
    }
    COruString* items = new COruString[n];
    if (!items)
        return;
    // Copied while the old block still exists, so `strings` may point into this array.
    for (int i = 0; i < n; ++i)
        items[i] = strings[i];
    adopt(items, n, n);
}

// Replaces an element in use; an index outside 0 .. count - 1 is ignored and never extends the
// array.
void COruStringArray::setString(COruString& text, int index) {
    if (index >= 0 && index < m_nCount)
        m_pItems[index] = text;
}

void COruStringArray::add(const COruString& text) {
    // Grows by a fixed step: the first add to an empty array makes 32 slots, the 33rd makes 64.
    if (m_nCount == m_nCapacity) {
        COruString* items = new COruString[m_nCapacity + kStringGrowBy];
        if (!items)
            return;
        for (int i = 0; i < m_nCount; ++i)
            items[i] = m_pItems[i];
        // `text` may be one of ours: copy it before the old storage goes.
        items[m_nCount] = text;
        const int count = m_nCount + 1, capacity = m_nCapacity + kStringGrowBy;
        adopt(items, count, capacity);
        return;
    }
    m_pItems[m_nCount++] = text;
}

// Compares with COruString's operator==, so ASCII case is ignored and the first match wins.
int COruStringArray::find(COruString& text) const {
    for (int i = 0; i < m_nCount; ++i)
        if (m_pItems[i] == text)
            return i;
    return -1;
}
