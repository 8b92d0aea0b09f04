#pragma once

#include "GColor.h"

// Up to 256 colours; a value, copied freely.
class GColorTable {
  public:
    enum { MAX_COLORS = 256 };

    GColorTable() = default;
    GColorTable(const GColorTable& other);
    GColorTable& operator=(const GColorTable& other);

    // Sets the number of colours. Accepts 1 to 256; any other value is
    // refused (false) and the count stays.
    bool setCount(int count);
    int getCount() const { return m_count; }
    // Slot i, or null outside 0 .. count - 1.
    GColor* getColorAt(int i);
    const GColor* getColorAt(int i) const;
    // Sets red, green, blue of slot i (0 <= i < count); alpha stays.
    void setColorAt(int i, uint8_t red, uint8_t green, uint8_t blue);

  private:
    int m_count = 0;
    GColor m_colors[MAX_COLORS];
};
