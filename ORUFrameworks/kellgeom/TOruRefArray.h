#pragma once

#include <cstddef>

#include "OruObjectImpl.h"
#include "kellutil.h"

// The storage of a path or ring collection: a fixed run of entries, each
// holding one reference to a T (or null). Storage goes through oruCalloc.
template <class T> class TOruRefArray {
  public:
    TOruRefArray() = default;
    TOruRefArray(const TOruRefArray&) = delete;
    TOruRefArray& operator=(const TOruRefArray&) = delete;
    ~TOruRefArray() {
        for (long i = 0; i < m_nCount; ++i)
            oruRelease(m_ppItems[i]);
        oruDelete(m_ppItems);
    }

    // Room for n null entries (none when n <= 0); false when the memory
    // cannot be had. Called once, on an empty array.
    bool allocate(long n) {
        if (n <= 0)
            return true;
        m_ppItems = static_cast<T**>(oruCalloc(static_cast<std::size_t>(n), sizeof(T*)));
        if (!m_ppItems)
            return false;
        m_nCount = n;
        return true;
    }

    // n entries sharing `items`, a reference added to each (null kept).
    bool share(T* const* items, long n) {
        if (!allocate(n))
            return false;
        for (long i = 0; i < m_nCount; ++i) {
            m_ppItems[i] = items[i];
            if (m_ppItems[i])
                m_ppItems[i]->addRef();
        }
        return true;
    }

    // The same entries as `other`, a reference added to each.
    bool share(const TOruRefArray& other) { return share(other.m_ppItems, other.m_nCount); }

    // Fills `copy` (empty) with clones of the entries; false when its
    // memory cannot be had.
    bool cloneInto(TOruRefArray& copy) const {
        if (!copy.allocate(m_nCount))
            return false;
        for (long i = 0; i < m_nCount; ++i)
            if (m_ppItems[i])
                copy.m_ppItems[i] = static_cast<T*>(m_ppItems[i]->clone());
        return true;
    }

    // Appends `add` entries, entry k made by make(k) (its reference kept);
    // false, nothing changed, when the memory cannot be had.
    template <class Make> bool append(long add, Make make) {
        T** grown =
            static_cast<T**>(oruCalloc(static_cast<std::size_t>(m_nCount + add), sizeof(T*)));
        if (!grown)
            return false;
        for (long i = 0; i < m_nCount; ++i)
            grown[i] = m_ppItems[i];
        for (long k = 0; k < add; ++k)
            grown[m_nCount + k] = make(k);
        oruDelete(m_ppItems);
        m_ppItems = grown;
        m_nCount += add;
        return true;
    }

    // Removes the entries for which drop(i, item) is true, releasing them;
    // the others keep their order. Returns the number removed.
    template <class Drop> long removeIf(Drop drop) {
        long kept = 0;
        for (long i = 0; i < m_nCount; ++i) {
            T* item = m_ppItems[i];
            if (drop(i, item))
                oruRelease(item);
            else
                m_ppItems[kept++] = item;
        }
        const long removed = m_nCount - kept;
        for (long i = kept; i < m_nCount; ++i)
            m_ppItems[i] = nullptr;
        m_nCount = kept;
        return removed;
    }

    // Replaces entry i by the n entries of `items` (a reference added to each,
    // null kept), releasing the old entry; false, nothing changed, when i is
    // out of range or the memory cannot be had.
    bool splice(long i, T* const* items, long n) {
        if (i < 0 || i >= m_nCount || n < 0)
            return false;
        const long total = m_nCount - 1 + n;
        T** grown = total > 0
                        ? static_cast<T**>(oruCalloc(static_cast<std::size_t>(total), sizeof(T*)))
                        : nullptr;
        if (total > 0 && !grown)
            return false;
        long k = 0;
        for (long j = 0; j < i; ++j)
            grown[k++] = m_ppItems[j];
        for (long j = 0; j < n; ++j) {
            grown[k] = items[j];
            if (grown[k])
                grown[k]->addRef();
            ++k;
        }
        for (long j = i + 1; j < m_nCount; ++j)
            grown[k++] = m_ppItems[j];
        oruRelease(m_ppItems[i]);
        oruDelete(m_ppItems);
        m_ppItems = grown;
        m_nCount = total;
        return true;
    }

    // Stores a new entry into an empty slot, keeping the caller's reference.
    void adopt(long i, T* item) { m_ppItems[i] = item; }

    // Replaces entry i, adding a reference to the new one; 0 when i is out
    // of range.
    int set(long i, T* item) {
        if (i < 0 || i >= m_nCount)
            return 0;
        if (item)
            item->addRef();
        oruRelease(m_ppItems[i]);
        m_ppItems[i] = item;
        return 1;
    }

    // Stores `item` at i: the item itself when it is a T already, else a T
    // made from it by make(*item). 0 when i is out of range or no copy was
    // made.
    template <class Item, class Make> int setOwnOrCopy(long i, Item* item, Make make) {
        if (!inRange(i))
            return 0;
        if (!item)
            return set(i, nullptr);
        if (T* own = dynamic_cast<T*>(item))
            return set(i, own);
        TOruRef<T> copy(make(*item));
        if (!copy)
            return 0;
        return set(i, copy.get());
    }

    // The entry itself, no reference added (null out of range).
    T* at(long i) const { return (i >= 0 && i < m_nCount) ? m_ppItems[i] : nullptr; }
    // The entry with a reference added (null out of range or empty).
    T* get(long i) const {
        T* item = at(i);
        if (item)
            item->addRef();
        return item;
    }
    long count() const { return m_nCount; }
    bool inRange(long i) const { return i >= 0 && i < m_nCount; }

  private:
    T** m_ppItems = nullptr;
    long m_nCount = 0;
};
