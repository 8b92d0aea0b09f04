#pragma once

#include <climits>
#include <cstdlib>

#include "OruAlloc.h"

// Growable array of pointers; the array adds no references of its own. The
// room doubles when full.
template <class T> class GenPtrArray {
  public:
    explicit GenPtrArray(int room = 8) {
        if (room > 0) {
            m_pData = static_cast<T*>(oruMalloc(sizeof(T) * static_cast<std::size_t>(room)));
            m_nRoom = m_pData ? room : 0;
        }
    }
    ~GenPtrArray() { oruDelete(m_pData); }
    GenPtrArray(const GenPtrArray&) = delete;
    GenPtrArray& operator=(const GenPtrArray&) = delete;

    int getCount() const { return m_nCount; }
    int getRoom() const { return m_nRoom; }
    T* getData() const { return m_pData; }

    // The element at `index`, null outside 0 .. count - 1.
    T get(int index) const { return index >= 0 && index < m_nCount ? m_pData[index] : T(); }
    T operator[](int index) const { return get(index); }

    // Appends; false when the heap is exhausted (nothing changes then).
    bool add(T item) {
        if (m_nCount == m_nRoom) {
            if (m_nRoom > INT_MAX / 2 / static_cast<int>(sizeof(T)))
                return false;
            int room = m_nRoom > 0 ? m_nRoom * 2 : 8;
            T* data =
                static_cast<T*>(oruRealloc(m_pData, sizeof(T) * static_cast<std::size_t>(room)));
            if (!data)
                return false;
            m_pData = data;
            m_nRoom = room;
        }
        m_pData[m_nCount++] = item;
        return true;
    }
    void set(int index, T item) {
        if (index >= 0 && index < m_nCount)
            m_pData[index] = item;
    }
    void clear() { m_nCount = 0; }

  private:
    T* m_pData = nullptr;
    int m_nCount = 0;
    int m_nRoom = 0;
};
