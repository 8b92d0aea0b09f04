/*
 * Decodes PNG files from memory or from an open stream through libpng's simplified API. The stream
 * functions load the whole file into a vector and hand it to the memory functions, so both routes
 * share one set of checks. Those start in pngrBegin, which tests the signature and the size limits
 * before a pixel buffer is sized from the header. Pixels are decoded as one full RGBA image, from
 * which the requested window is copied into its own buffer.
 */
#include "kellispng.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include <png.h>

#include "kellstreamio.h"
#include "kellutil.h"

namespace {

// At four bytes a pixel, the pixel limit caps a decoded image at 128 MiB.
enum {
    PNGR_MAX_FILE_BYTES = 64 * 1024 * 1024,
    PNGR_MAX_SIDE = 16384,
    PNGR_MAX_PIXELS = 1 << 25,
};

bool pngrReadStream(OruFile* file, std::vector<uint8_t>& bytes) {
    bytes.clear();
    if (!file || veloru_fseek(file, 0, SEEK_SET) != 0)
        return false;
    try {
        uint8_t chunk[65536];
        for (;;) {
            const long n = veloru_fread(chunk, 1, sizeof chunk, file);
            if (n < 0)
                return false;
            if (n == 0)
                break;
            if (bytes.size() + size_t(n) > size_t(PNGR_MAX_FILE_BYTES))
                return false;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (...) {
        bytes.clear();
        return false;
    }
    // A zero count only ends the loop; the error flag decides whether the bytes count as a
    // complete file.
    return veloru_ferror(file) == 0;
}

// The header through the simplified reader; the image stays open for
// finishing (png_image_free on every way out).
bool pngrBegin(const uint8_t* bytes, size_t length, png_image& img) {
    // Zeroed before any return, since callers pass img to png_image_free even when libpng never
    // opened it.
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!bytes || length < 8 || length > size_t(PNGR_MAX_FILE_BYTES) ||
        png_sig_cmp(bytes, 0, 8) != 0)
        return false;
    if (!png_image_begin_read_from_memory(&img, bytes, length))
        return false;
    const long w = long(img.width), h = long(img.height);
    // The sides are bounded before they are multiplied, so the product stays within 2^28.
    return w > 0 && h > 0 && w <= PNGR_MAX_SIDE && h <= PNGR_MAX_SIDE &&
           w * h <= long(PNGR_MAX_PIXELS);
}

} // namespace

int retrievePNGinfoFromMemory(const uint8_t* bytes, size_t length, int* width, int* height,
                              int* bitDepth, int* colorType) {
    png_image img;
    const bool ok = pngrBegin(bytes, length, img);
    // Offsets 24 and 25 follow 8 signature bytes, 8 of chunk length and type, and 4 each of width
    // and height.
    if (ok) {
        if (width)
            *width = int(img.width);
        if (height)
            *height = int(img.height);
        // Bit depth and colour type from the header chunk itself.
        if (bitDepth)
            *bitDepth = bytes[24];
        if (colorType)
            *colorType = bytes[25];
    }
    png_image_free(&img);
    return ok ? 1 : 0;
}

int retrievePNGdataFromMemory(const uint8_t* bytes, size_t length, unsigned char** buffer, int x,
                              int y, int width, int height) {
    if (!buffer)
        return 0;
    *buffer = nullptr;
    png_image img;
    if (!pngrBegin(bytes, length, img)) {
        png_image_free(&img);
        return 0;
    }
    const long iw = long(img.width), ih = long(img.height);
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || long(x) + width > iw ||
        long(y) + height > ih) {
        png_image_free(&img);
        return 0;
    }
    img.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> all;
    try {
        all.resize(PNG_IMAGE_SIZE(img));
    } catch (...) {
        png_image_free(&img);
        return 0;
    }
    // Row stride 0 means tightly packed rows, top row first, which the window copy below relies
    // on.
    if (!png_image_finish_read(&img, nullptr, all.data(), 0, nullptr)) {
        png_image_free(&img);
        return 0;
    }
    png_image_free(&img);
    const size_t rowBytes = size_t(width) * 4;
    unsigned char* out = static_cast<unsigned char*>(oruMalloc(rowBytes * size_t(height)));
    if (!out)
        return 0;
    // In an image 6 pixels wide, a window at (2, 1) starts at pixel 1 * 6 + 2 = 8, byte 32.
    for (int r = 0; r < height; ++r)
        std::memcpy(out + size_t(r) * rowBytes,
                    all.data() + (size_t(y + r) * size_t(iw) + size_t(x)) * 4, rowBytes);
    *buffer = out;
    return 1;
}

int retrievePNGinfo(OruFile* file, int* width, int* height, int* bitDepth, int* colorType) {
    std::vector<uint8_t> bytes;
    if (!pngrReadStream(file, bytes))
        return 0;
    return retrievePNGinfoFromMemory(bytes.data(), bytes.size(), width, height, bitDepth,
                                     colorType);
}

int retrievePNGdata(OruFile* file, unsigned char** buffer, int x, int y, int width, int height) {
    // Cleared here as well, because a failed stream read returns before the memory function can do
    // it.
    if (buffer)
        *buffer = nullptr;
    std::vector<uint8_t> bytes;
    if (!pngrReadStream(file, bytes))
        return 0;
    return retrievePNGdataFromMemory(bytes.data(), bytes.size(), buffer, x, y, width, height);
}
