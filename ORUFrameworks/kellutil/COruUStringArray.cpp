#include "COruUStringArray.h"

#include <cstdint>
#include <utility>

namespace {
// Growth: 16 strings at first, then by the current capacity, so that long
// lists (the coordinates of a large polygon) are not copied over and over.
constexpr int kUStringGrowBy = 16;
int grownCapacity(int capacity) {
    int step = capacity < kUStringGrowBy ? kUStringGrowBy : capacity;
    return capacity > INT32_MAX - step ? INT32_MAX : capacity + step;
}
} // namespace

COruUStringArray::COruUStringArray() {}

COruUStringArray::COruUStringArray(int capacity) {
    if (capacity > 0)
        reserve(capacity);
}

COruUStringArray::COruUStringArray(const COruUStringArray& other) {
    *this = other;
}

COruUStringArray& COruUStringArray::operator=(const COruUStringArray& other) {
    if (this == &other)
        return *this;
    clear();
    if (other.m_nCapacity > 0 && reserve(other.m_nCapacity)) {
        for (int i = 0; i < other.m_nCount; ++i)
            m_pItems[i] = other.m_pItems[i];
        m_nCount = other.m_nCount;
    }
    return *this;
}

COruUStringArray::~COruUStringArray() {
    clear();
}

void COruUStringArray::clear() {
    delete[] m_pItems;
    m_pItems = nullptr;
    m_nCount = 0;
    m_nCapacity = 0;
}

// Grows the storage to `capacity` strings, keeping the strings in order. On
// an exhausted heap (already reported by the allocator) nothing changes.
bool COruUStringArray::reserve(int capacity) {
    if (capacity <= m_nCapacity)
        return true;
    COruUString* items = new COruUString[capacity];
    if (!items)
        return false;
    for (int i = 0; i < m_nCount; ++i)
        items[i] = std::move(m_pItems[i]);
    delete[] m_pItems;
    m_pItems = items;
    m_nCapacity = capacity;
    return true;
}

COruUString& COruUStringArray::emptyString() const {
    // Callers are not to change it; should one have, it is empty again.
    if (!m_empty.isEmpty())
        m_empty.remove();
    if (m_empty.getFormatter())
        m_empty.setFormatter(nullptr);
    return m_empty;
}

COruUString& COruUStringArray::get(int index) {
    if (index < 0 || index >= m_nCount)
        return emptyString();
    return m_pItems[index];
}

const COruUString& COruUStringArray::get(int index) const {
    if (index < 0 || index >= m_nCount)
        return emptyString();
    return m_pItems[index];
}

bool COruUStringArray::set(COruUString& text, int index) {
    if (index < 0 || index >= m_nCount)
        return false;
    m_pItems[index] = text;
    return true;
}

void COruUStringArray::add(const COruUString& text) {
    if (m_nCount == m_nCapacity) {
        if (&text >= m_pItems && &text < m_pItems + m_nCount) {
            COruUString copy(text); // one of ours: growing moves it
            add(copy);
            return;
        }
        if (m_nCapacity == INT32_MAX || !reserve(grownCapacity(m_nCapacity)))
            return;
    }
    COruUString& slot = m_pItems[m_nCount++];
    slot = text;
    slot.trim();
}

void COruUStringArray::add(const UChar* text, int length) {
    add(COruUString(text, length));
}

void COruUStringArray::add(COruUStringArray* other, int unique) {
    if (!other)
        return;
    // Adding an array to itself walks only the strings it had at the start.
    const int n = other->m_nCount;
    for (int i = 0; i < n; ++i) {
        if (unique && find(other->m_pItems[i]) >= 0)
            continue;
        add(other->m_pItems[i]);
    }
}

int COruUStringArray::find(const COruUString& text) const {
    for (int i = 0; i < m_nCount; ++i)
        if (m_pItems[i].isEqualTo(text))
            return i;
    return -1;
}

bool COruUStringArray::remove(int index) {
    if (index < 0 || index >= m_nCount)
        return false;
    for (int i = index; i + 1 < m_nCount; ++i)
        m_pItems[i] = std::move(m_pItems[i + 1]);
    --m_nCount;
    COruUString& last = m_pItems[m_nCount];
    last.remove();
    last.setFormatter(nullptr);
    return true;
}

bool COruUStringArray::remove(COruUString& text, int all) {
    int i = find(text);
    if (i < 0)
        return false;
    // `text` may be one of our own strings: compare against a copy.
    COruUString key(text);
    do {
        remove(i);
    } while (all && (i = find(key)) >= 0);
    return true;
}
