/*
 * Keeps a growing array of counted object pointers in which set is the one path for storing after
 * construction, and add is set at the end. Slots below the count may be null, and slots from the
 * count up to the capacity are kept null by reserve. The constructors cannot report a failed
 * allocation, so they leave the count at 0, which completeCopy detects by comparing counts.
 */
#include "COruObjectCollectionMixin.h"

#include <cstring>
#include <limits>

#include "IOruObject.h"
#include "kellutil.h"

namespace {
// Indexes are int, so the last one is 2147483647 and the entry limit is one more, 2147483648.
constexpr uint32_t kMaxEntries = static_cast<uint32_t>(std::numeric_limits<int32_t>::max()) + 1u;
}

COruObjectCollectionMixin::COruObjectCollectionMixin(unsigned long n) {
    if (n == 0 || n > kMaxEntries || !reserve(static_cast<uint32_t>(n)))
        return;
    m_nCount = static_cast<uint32_t>(n);
}

COruObjectCollectionMixin::COruObjectCollectionMixin(IOruObject** objects, unsigned long n) {
    if (!objects || n == 0 || n > kMaxEntries || !reserve(static_cast<uint32_t>(n)))
        return;
    m_nCount = static_cast<uint32_t>(n);
    for (uint32_t i = 0; i < m_nCount; ++i) {
        m_ppElements[i] = objects[i];
        if (objects[i])
            objects[i]->addRef();
    }
}

COruObjectCollectionMixin::COruObjectCollectionMixin(const COruObjectCollectionMixin& other) {
    if (other.m_nCount == 0 || !reserve(other.m_nCount))
        return;
    m_nCount = other.m_nCount;
    for (uint32_t i = 0; i < m_nCount; ++i) {
        IOruObject* source = other.m_ppElements[i];
        // An empty source entry stays empty but still counts, so the indexes of both collections
        // agree.
        if (!source)
            continue;
        // The copy holds clones of its own; an object that cannot clone
        // leaves its entry empty rather than being shared with the source.
        m_ppElements[i] = source->clone();
    }
}

COruObjectCollectionMixin::~COruObjectCollectionMixin() {
    for (uint32_t i = 0; i < m_nCount; ++i)
        if (m_ppElements[i])
            m_ppElements[i]->release();
    oruDelete(m_ppElements);
}

bool COruObjectCollectionMixin::reserve(uint32_t n) {
    if (n <= m_nCapacity)
        return true;
    uint32_t capacity = m_nCapacity < 4 ? 4 : m_nCapacity;
    // Doubling keeps repeated adds cheap: from no array, 5 entries give 4, then 8. Above half the
    // limit the capacity jumps to the limit, since another doubling would overflow 32 bits.
    while (capacity < n)
        capacity = capacity > kMaxEntries / 2 ? kMaxEntries : capacity * 2;
    if (capacity < n)
        return false;
    void* grown =
        oruRealloc(m_ppElements, static_cast<std::size_t>(capacity) * sizeof(IOruObject*));
    if (!grown)
        return false;
    m_ppElements = static_cast<IOruObject**>(grown);
    // The new slots must be null because set releases whatever non-null pointer it finds in a
    // slot, and because skipped entries have to read as empty.
    std::memset(m_ppElements + m_nCapacity, 0,
                static_cast<std::size_t>(capacity - m_nCapacity) * sizeof(IOruObject*));
    m_nCapacity = capacity;
    return true;
}

IOruObject* COruObjectCollectionMixin::getObject(int i) const {
    if (i < 0 || static_cast<uint32_t>(i) >= m_nCount)
        return nullptr;
    IOruObject* obj = m_ppElements[i];
    if (obj)
        obj->addRef();
    return obj;
}

int COruObjectCollectionMixin::set(int i, IOruObject* obj) {
    if (i < 0 || !obj)
        return 0;
    const uint32_t index = static_cast<uint32_t>(i);
    // With 2 entries, setting index 6 makes the count 7 and leaves entries 2 to 5 empty.
    if (index >= m_nCount) {
        if (!reserve(index + 1))
            return 0;
        m_nCount = index + 1; // entries between the old end and i are empty
    }
    // Adding before releasing keeps an object set onto its own entry alive.
    obj->addRef();
    IOruObject* old = m_ppElements[index];
    m_ppElements[index] = obj;
    // Counts every successful set, even of the same object; the entries made by a constructor are
    // not counted.
    ++m_nChanges;
    if (old)
        old->release();
    return 1;
}

int COruObjectCollectionMixin::add(IOruObject* obj) {
    // Beyond this limit the cast below would no longer give a valid index.
    if (m_nCount >= kMaxEntries)
        return 0;
    return set(static_cast<int>(m_nCount), obj);
}
