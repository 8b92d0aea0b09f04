#pragma once

#include <cstdint>

class IOruData;

// The candidates of one geocoding search: an append-only array of features
// whose positions never change, so that a candidate's position can be
// handed to the matching engine as its number and the ranked candidate found
// again by it. Each slot holds one reference. 512 places at first, doubled
// whenever full.
class GCCandArray {
  public:
    GCCandArray();
    ~GCCandArray();
    GCCandArray(const GCCandArray&) = delete;
    GCCandArray& operator=(const GCCandArray&) = delete;

    // Appends `candidate` with a reference of the array's own; false (nothing
    // added) when `candidate` is null or the array cannot grow.
    bool add(IOruData* candidate);
    int getLength() const { return m_nLast + 1; }
    // The candidate at `index` with a reference added; null outside
    // 0 .. length - 1.
    IOruData* get(int index) const;
    // The last candidate with a reference added; null when empty.
    IOruData* getLast() const;
    int getCapacity() const { return m_nCapacity; }

  private:
    bool enlarge();

    int32_t m_nCapacity = 0;
    int32_t m_nLast = -1;
    IOruData** m_pItems = nullptr;
};
