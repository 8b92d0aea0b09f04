#pragma once

#include <cstdint>
#include <unordered_map>

#include "CRefCnt.h"

// The colour table behind an 8-bit buffer, shared with the GIColorTable
// views handed out for it.
class GKitColorTable : public CRefCnt {
  public:
    enum { MAX_COLORS = 256 };

    GKitColorTable() { setDefault(); }

    // The default table: a 6 x 6 x 6 cube, 30 mid-level colours, 10 greys.
    void setDefault();
    int getCount() const { return m_count; }
    bool setCount(unsigned int count);
    void setColor(unsigned int index, uint8_t r, uint8_t g, uint8_t b);
    const uint8_t* rgb(unsigned int index) const { return m_rgb[index % MAX_COLORS]; }
    // An exact entry when there is one, else the nearest by squared distance.
    unsigned int colorToIndex(uint8_t r, uint8_t g, uint8_t b);

  private:
    int m_count = 0;
    uint8_t m_rgb[MAX_COLORS][3] = {};
    std::unordered_map<uint32_t, uint8_t> m_cache;
};
