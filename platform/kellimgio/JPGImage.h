#pragma once

// A JPEG file read into a graphics image (red, green, blue, alpha bytes,
// every pixel opaque). Greyscale and CMYK files are converted to colour.

#include <cstddef>
#include <cstdint>

class COruUString;
class GImage;

class __attribute__((visibility("default"))) JPGImage {
  public:
    // Reads and decodes the file at once; a file that cannot be read or
    // decoded leaves no image.
    explicit JPGImage(const COruUString& path);
    explicit JPGImage(const char* utf8Path);
    // Decodes a JPEG held in memory.
    JPGImage(const uint8_t* bytes, size_t length);
    ~JPGImage();
    JPGImage(const JPGImage&) = delete;
    JPGImage& operator=(const JPGImage&) = delete;

    // The image with a reference added for the caller, or null.
    GImage* GetImage();
    int getWidth() const;
    int getHeight() const;

  private:
    void decode(const uint8_t* bytes, size_t length);

    GImage* m_image = nullptr;
};
