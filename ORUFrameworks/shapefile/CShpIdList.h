#pragma once

#include <cstdint>

// Sorted list of record numbers: the result of a spatial search, walked with
// next() and probed with contains() (binary search).
class CShpIdList {
  public:
    CShpIdList() = default;
    ~CShpIdList();
    CShpIdList(const CShpIdList&) = delete;
    CShpIdList& operator=(const CShpIdList&) = delete;

    // Appends a number; false when memory runs out.
    bool add(int id);
    // Ascending order (with compare); a number listed twice is kept once.
    void sort();
    // Binary search; the list must be sorted.
    bool contains(int id) const;
    // Advances the read position: the number there, or -1 past the end.
    int next();
    void rewind() { m_position = -1; }
    int getCount() const { return m_count; }
    int get(int i) const { return (i >= 0 && i < m_count) ? m_ids[i] : -1; }
    void clear() {
        m_count = 0;
        m_position = -1;
    }

    enum { GROW = 1000 };

  private:
    int32_t* m_ids = nullptr;
    int m_capacity = 0;
    int m_count = 0;
    int m_position = -1;
};

// -1, 0 or 1 for two signed 32-bit record numbers in ascending order.
int compare(void const* a, void const* b);
