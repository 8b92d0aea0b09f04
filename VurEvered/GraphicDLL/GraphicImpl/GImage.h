#pragma once

#include <cstdint>

#include "CRefCnt.h"

// A 32-bit image: 4 bytes a pixel, rows top to bottom, byte 3 the alpha and
// bytes 0 to 2 the colour channels as the producer wrote them (buffers of
// every depth write red, green, blue).
class GImage : public CRefCnt {
  public:
    GImage() = default;
    // Owns width x height pixels; their content is undefined. A size that is
    // negative or too large gives an image without pixels (all sizes 0).
    GImage(int width, int height);
    ~GImage() override;
    GImage(const GImage&) = delete;
    GImage& operator=(const GImage&) = delete;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getBytesPerRow() const { return m_bytesPerRow; }
    int getSize() const { return m_height * m_bytesPerRow; }
    int getColorDepth() const { return 32; }
    unsigned char* getImage() const { return m_pixels; }

    // Adopts the caller's pixels (width x height 4-byte pixels) without owning
    // them. Pixels the image owned before are freed.
    void setImage(unsigned char* pixels, int width, int height);

    void setTransparency(uint8_t alpha);
    void setTransparencyForColor(uint8_t alpha, uint8_t c0, uint8_t c1, uint8_t c2);
    void setTransparencyForVisible(uint8_t alpha);
    void setColorForVisible(uint8_t alpha, uint8_t c0, uint8_t c1, uint8_t c2);

    // A new owning copy (count 1), or null when memory ran out.
    GImage* Copy() const;
    void FlipVertical();
    void FlipHorizontal();

    bool ownsPixels() const { return m_owns; }

  private:
    int m_width = 0;
    int m_height = 0;
    int m_bytesPerRow = 0;
    unsigned char* m_pixels = nullptr;
    bool m_owns = false;
};
