#pragma once

// An image as palette indexes, for the palette formats (PNG8, GIF).
//
// Indexed buffers keep their own indexes and colour table. True-colour
// buffers with at most as many colours as the format allows get an exact
// palette; others are quantised with libimagequant (dithered remapping).

#include <cstdint>
#include <vector>

class RdImageSource;

class RdPaletteImage {
  public:
    enum Purpose {
        // Any number of palette entries may be (partly) transparent.
        FOR_PNG,
        // At most one entry is transparent, fully: transparentIndex().
        FOR_GIF,
    };

    // False when memory ran out or the quantiser failed.
    bool build(const RdImageSource& source, Purpose purpose);

    int count() const { return m_count; }
    // Red, green, blue, alpha of entry i.
    const uint8_t* entry(int i) const { return m_palette + 4 * i; }
    // The transparent entry, -1 when none.
    int transparentIndex() const { return m_transparent; }
    // Row `row` (0 the top), width indexes.
    const uint8_t* row(int row) const { return m_indexes.data() + size_t(row) * size_t(m_width); }

  private:
    bool buildIndexed(const RdImageSource& source, Purpose purpose);
    bool buildExact(const std::vector<uint8_t>& rgba, int maxColors);
    bool buildQuantised(std::vector<uint8_t>& rgba, int height);
    void settleTransparency(const std::vector<uint8_t>& rgba, Purpose purpose);
    int nearestOpaque(const uint8_t* rgb) const;

    int m_width = 0;
    int m_count = 0;
    int m_transparent = -1;
    uint8_t m_palette[256 * 4] = {};
    std::vector<uint8_t> m_indexes;
};
