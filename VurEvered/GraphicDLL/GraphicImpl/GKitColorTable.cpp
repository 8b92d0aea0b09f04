/*
 * Keeps a palette of up to 256 colours and finds the entry nearest to a given colour. Answers are
 * remembered in a cache that is valid for one palette only, so each method that changes the
 * colours or the count clears it.
 */
#include "GKitColorTable.h"

#include "kellutil.h"

// Fills all 256 entries: 216 of a 6 by 6 by 6 cube, 30 halfway shades and 10 greys.
void GKitColorTable::setDefault() {
    static const uint8_t cube[6] = {0, 51, 102, 153, 204, 255};
    int i = 0;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 6; ++g)
            for (int b = 0; b < 6; ++b, ++i) {
                m_rgb[i][0] = cube[r];
                m_rgb[i][1] = cube[g];
                m_rgb[i][2] = cube[b];
            }
    for (int k = 0; k < 5; ++k) {
        // Halfway between two cube levels: 25 for the first pair.
        const uint8_t m = uint8_t((cube[k] + cube[k + 1]) / 2);
        const uint8_t mix[6][3] = {{m, 0, 0}, {0, m, 0}, {0, 0, m},
                                   {m, m, 0}, {m, 0, m}, {0, m, m}};
        for (int j = 0; j < 6; ++j, ++i)
            for (int c = 0; c < 3; ++c)
                m_rgb[i][c] = mix[j][c];
    }
    for (int k = 0; k < 5; ++k) {
        const int a = cube[k], b = cube[k + 1];
        // Greys at the thirds between levels, 17 and 34 first; the cube already holds the levels
        // themselves.
        const uint8_t g1 = uint8_t((2 * a + b) / 3), g2 = uint8_t((a + 2 * b) / 3);
        m_rgb[i][0] = m_rgb[i][1] = m_rgb[i][2] = g1;
        ++i;
        m_rgb[i][0] = m_rgb[i][1] = m_rgb[i][2] = g2;
        ++i;
    }
    m_count = MAX_COLORS;
    m_cache.clear();
}

bool GKitColorTable::setCount(unsigned int count) {
    if (count == 0 || count > MAX_COLORS) {
        printFmt(ORU_LEVEL_ERROR, "colour table: count %u outside 1 to 256", count);
        return false;
    }
    m_count = int(count);
    m_cache.clear();
    return true;
}

void GKitColorTable::setColor(unsigned int index, uint8_t r, uint8_t g, uint8_t b) {
    // Entries past the current count may be set, but are not matched until the count covers them.
    if (index >= MAX_COLORS)
        return;
    m_rgb[index][0] = r;
    m_rgb[index][1] = g;
    m_rgb[index][2] = b;
    m_cache.clear();
}

unsigned int GKitColorTable::colorToIndex(uint8_t r, uint8_t g, uint8_t b) {
    const uint32_t key = (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
    auto it = m_cache.find(key);
    if (it != m_cache.end())
        return it->second;
    int best = 0;
    long bestDist = -1;
    for (int i = 0; i < m_count; ++i) {
        const long dr = long(m_rgb[i][0]) - r, dg = long(m_rgb[i][1]) - g,
                   db = long(m_rgb[i][2]) - b;
        const long d = dr * dr + dg * dg + db * db;
        // The strict comparison gives ties to the lowest index.
        if (bestDist < 0 || d < bestDist) {
            bestDist = d;
            best = i;
            if (d == 0)
                break;
        }
    }
    // Bounds the cache's memory; dropped answers are simply worked out again.
    if (m_cache.size() > 65536)
        m_cache.clear();
    m_cache[key] = uint8_t(best);
    return unsigned(best);
}
