#pragma once

// A GIF file's first image read into a graphics image (red, green, blue,
// alpha bytes, every pixel opaque). Pixels keep their palette colour, those
// of the transparent colour too: the caller decides what becomes
// transparent. Pixels outside the first image's frame take the background
// colour.

#include <cstddef>
#include <cstdint>

class COruUString;
class GImage;

class __attribute__((visibility("default"))) GIFImage {
  public:
    explicit GIFImage(const COruUString& path);
    explicit GIFImage(const char* utf8Path);
    GIFImage(const uint8_t* bytes, size_t length);
    ~GIFImage();
    GIFImage(const GIFImage&) = delete;
    GIFImage& operator=(const GIFImage&) = delete;

    // The image with a reference added for the caller, or null.
    GImage* GetImage();
    int getWidth() const;
    int getHeight() const;

    // Whether the file declares a transparent colour, and its index.
    bool hasTransparency() const { return m_transparentIndex >= 0; }
    int getTransparentIndex() const { return m_transparentIndex; }
    // The palette the image was drawn with (up to 256 colours).
    int getColorCount() const { return m_colorCount; }
    // Red, green, blue of entry `index`; false outside the palette.
    bool getColor(int index, uint8_t& red, uint8_t& green, uint8_t& blue) const;

  private:
    void decode(const uint8_t* bytes, size_t length);

    GImage* m_image = nullptr;
    int m_transparentIndex = -1;
    int m_colorCount = 0;
    uint8_t m_palette[256 * 3] = {};
};
