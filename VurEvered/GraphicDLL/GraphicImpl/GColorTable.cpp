/*
 * Keeps a fixed array of colours of which the first m_count are in use. Slot access is checked
 * against that count, not against the array size, so a new table refuses every index until
 * setCount has succeeded.
 */
#include "GColorTable.h"

#include "kellutil.h"

GColorTable::GColorTable(const GColorTable& other) : m_count(other.m_count) {
    for (int i = 0; i < m_count; ++i)
        m_colors[i] = other.m_colors[i];
}

GColorTable& GColorTable::operator=(const GColorTable& other) {
    if (this != &other) {
        m_count = other.m_count;
        // Slots past the copied count go back to a default colour, so the old colours of a longer
        // table cannot reappear when setCount raises the count later.
        for (int i = 0; i < MAX_COLORS; ++i)
            m_colors[i] = i < m_count ? other.m_colors[i] : GColor();
    }
    return *this;
}

bool GColorTable::setCount(int count) {
    if (count <= 0 || count > MAX_COLORS) {
        printFmt(ORU_LEVEL_ERROR, "GColorTable: colour count %d outside 1 to 256", count);
        return false;
    }
    m_count = count;
    return true;
}

GColor* GColorTable::getColorAt(int i) {
    return (i < 0 || i > m_count - 1) ? nullptr : &m_colors[i];
}

const GColor* GColorTable::getColorAt(int i) const {
    return (i < 0 || i > m_count - 1) ? nullptr : &m_colors[i];
}

void GColorTable::setColorAt(int i, uint8_t red, uint8_t green, uint8_t blue) {
    if (i >= 0 && i < m_count)
        m_colors[i].SetRGB(red, green, blue);
}
