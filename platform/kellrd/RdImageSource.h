#pragma once

// The buffer an image writer encodes, read row by row in the forms the
// formats need: true colour over the buffer's background, true colour with
// an alpha channel, or palette indexes.
//
// A 32-bit buffer holds red, green, blue, alpha bytes with straight alpha;
// an erased buffer holds its erase colour with alpha 0, so that is the
// background that partly covered pixels are laid over when an opaque image
// is written. 8-bit buffers hold indexes into their colour table, 4-bit
// buffers two indexes a byte (the left pixel in the high nibble), grey
// levels when no table is given.

#include <cstdint>
#include <vector>

class IColorTable;

class RdImageSource {
  public:
    enum { MAX_SIDE = 65500 };

    RdImageSource(const unsigned char* pixels, int width, int height, int colorDepth,
                  int hasTransparency, int transColor, IColorTable* colors);

    // False when the description cannot be encoded: no pixels, a side
    // outside 1 .. MAX_SIDE, a depth other than 4, 8 and 32, an 8-bit
    // buffer without colours.
    bool isValid() const { return m_valid; }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int depth() const { return m_depth; }
    bool isIndexed() const { return m_depth != 32; }
    bool hasTransparency() const { return m_hasTrans; }
    const uint8_t* transColor() const { return m_trans; }
    // The colour fully transparent pixels hold (the erase colour), white
    // when every pixel is covered.
    const uint8_t* background() const {
        if (!m_backgroundFound && m_depth == 32)
            findBackground();
        return m_background;
    }

    // Palette of an indexed buffer: 16 or 256 entries of red, green, blue
    // (entries the table does not have are black).
    int paletteSize() const { return m_depth == 4 ? 16 : 256; }
    const uint8_t* paletteEntry(int i) const { return m_palette + 3 * i; }
    // Whether palette entry i is the transparent colour.
    bool isTransparentEntry(int i) const;

    // Row `row` (0 the top) as red, green, blue: partly covered pixels laid
    // over the background. `out` holds 3 * width bytes.
    void rowRGB(int row, uint8_t* out) const;
    // Row `row` as red, green, blue, alpha. Without transparency every pixel
    // is opaque (as rowRGB). With it, pixels of the transparent colour get
    // alpha 0; when the transparent colour is the background (or no pixel
    // shows the background), the buffer's own coverage is kept, so soft
    // edges and half transparent images stay so. `out` holds 4 * width.
    void rowRGBA(int row, uint8_t* out) const;
    // Row `row` of an indexed buffer as one index a byte (width bytes).
    void rowIndexes(int row, uint8_t* out) const;

  private:
    const uint8_t* rowStart(int row) const;
    // Takes the colour of the first fully transparent pixel as the
    // background; false when there is none. Looked for once, when first
    // needed (the source is read by one thread).
    bool findBackground() const;

    const uint8_t* m_pixels = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    long m_bytesPerRow = 0;
    bool m_valid = false;
    bool m_hasTrans = false;
    bool m_keepCoverage = false;
    uint8_t m_trans[3] = {0, 0, 0};
    mutable bool m_backgroundFound = false;
    mutable uint8_t m_background[3] = {255, 255, 255};
    uint8_t m_palette[256 * 3] = {};
};
