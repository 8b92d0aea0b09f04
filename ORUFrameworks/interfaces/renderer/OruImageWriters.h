#pragma once

// The renderer library's image writers: each encodes one image buffer as a
// file of its format (JPEG/JFIF, GIF, PNG) onto a standard stream.
//
// The built-in output plug-in uses each writer once per image, in this
// order: construct it over the buffer; hasError (nonzero: the buffer cannot
// be encoded and nothing is written); the setting (quality, interlacing,
// compression); operator<< onto the stream (the whole file); hasError again
// (nonzero: the write failed); destruction.
//
// Buffer description, the same for every writer: `pixels` the first row of
// the buffer (rows top-down); `width`, `height` in pixels; `colorDepth` the
// bits per pixel (32: red, green, blue, alpha bytes with straight alpha, as
// the graphics library's buffers hold them; 8 or 4: indexes into `colors`,
// a 4-bit buffer without colours holding grey levels); `hasTransparency` nonzero when `transColor`
// (red
// * 65536 + green * 256 + blue) is to be transparent; `colors` the buffer's
// colour table (null for 32 bits). Rows of 32-bit buffers are width * 4
// bytes apart, rows of 8-bit buffers width bytes, rows of 4-bit buffers
// (width + 1) / 2 bytes.

#include <ostream>

class IColorTable;

#define ORU_IMAGE_WRITER_VISIBLE __attribute__((visibility("default")))

class ORU_IMAGE_WRITER_VISIBLE JpegRenderer {
  public:
    JpegRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                 int hasTransparency, int transColor, IColorTable* colors);
    ~JpegRenderer();
    JpegRenderer(const JpegRenderer&) = delete;
    JpegRenderer& operator=(const JpegRenderer&) = delete;
    int hasError() const;
    // 1 to 100; other values keep the writer's default.
    void setQuality(int quality);
    friend ORU_IMAGE_WRITER_VISIBLE std::ostream& operator<<(std::ostream& out,
                                                             JpegRenderer& writer);

    struct Impl;

  private:
    Impl* m_impl;
};

class ORU_IMAGE_WRITER_VISIBLE GifRenderer {
  public:
    GifRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                int hasTransparency, int transColor, IColorTable* colors);
    ~GifRenderer();
    GifRenderer(const GifRenderer&) = delete;
    GifRenderer& operator=(const GifRenderer&) = delete;
    int hasError() const;
    // Nonzero: rows are written interlaced.
    void setInterlaced(int interlaced);
    friend ORU_IMAGE_WRITER_VISIBLE std::ostream& operator<<(std::ostream& out,
                                                             GifRenderer& writer);

    struct Impl;

  private:
    Impl* m_impl;
};

class ORU_IMAGE_WRITER_VISIBLE PngRenderer {
  public:
    // `bitsPerPixel`: 8 (a palette image) or 24 (true colour; with
    // transparency written as an alpha channel or a transparent colour).
    PngRenderer(const unsigned char* pixels, int width, int height, int colorDepth,
                int hasTransparency, int transColor, IColorTable* colors, int bitsPerPixel);
    ~PngRenderer();
    PngRenderer(const PngRenderer&) = delete;
    PngRenderer& operator=(const PngRenderer&) = delete;
    int hasError() const;
    // 0 to 9; -1 the writer's default.
    void setCompression(int level);
    friend ORU_IMAGE_WRITER_VISIBLE std::ostream& operator<<(std::ostream& out,
                                                             PngRenderer& writer);

    struct Impl;

  private:
    Impl* m_impl;
};
