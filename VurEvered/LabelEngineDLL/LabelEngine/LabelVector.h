#pragma once

// A growable work array of the label engine: plain elements in storage of the
// utility allocator, grown on demand and kept until released. A failed growth
// leaves the array as it was and reports false, so that the engine can turn
// it into its memory error (and tests can make it fail through the
// allocator's failure seam).

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "OruAlloc.h"

template <class T> class LabelVector {
    static_assert(std::is_trivially_copyable<T>::value, "plain elements only");

  public:
    LabelVector() = default;
    ~LabelVector() { release(); }
    LabelVector(const LabelVector&) = delete;
    LabelVector& operator=(const LabelVector&) = delete;

    T* data() { return m_data; }
    const T* data() const { return m_data; }
    // Elements the array holds room for (0 while it has no storage).
    long room() const { return m_room; }
    explicit operator bool() const { return m_data != nullptr; }
    T& operator[](long i) { return m_data[i]; }
    const T& operator[](long i) const { return m_data[i]; }

    // Room for at least count elements; when it grows it takes count plus
    // margin. The elements held are kept. False when count is negative or
    // too large, or memory cannot be had.
    bool reserve(long count, long margin = 0) {
        if (count < 0 || margin < 0 || count > kMaxCount - margin)
            return false;
        if (count <= m_room && m_data)
            return true;
        const long wanted = count + margin > 0 ? count + margin : 1;
        void* grown = oruRealloc(m_data, sizeof(T) * static_cast<std::size_t>(wanted));
        if (!grown)
            return false;
        m_data = static_cast<T*>(grown);
        m_room = wanted;
        return true;
    }
    // Gives the storage back; the room returns to 0.
    void release() {
        oruDelete(m_data);
        m_data = nullptr;
        m_room = 0;
    }

  private:
    static const long kMaxCount = (long(1) << 28);
    T* m_data = nullptr;
    long m_room = 0;
};
