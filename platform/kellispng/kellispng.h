#pragma once

// PNG files read for the image service's symbols: the size of the image,
// then its pixels as red, green, blue, alpha bytes (straight alpha), rows
// top-down. Every colour type, bit depth and transparency table of PNG is
// converted to that form. Images larger than 16384 pixels a side or 2^25
// pixels in all, and files larger than 64 MiB, are refused.

#include <cstddef>
#include <cstdint>

struct OruFile;

#define KELLISPNG_VISIBLE __attribute__((visibility("default")))

// Reads the header of the PNG file open in `file` (from its start): width
// and height in pixels, and the file's bit depth and PNG colour type (each
// pointer may be null). Nonzero on success.
KELLISPNG_VISIBLE int retrievePNGinfo(OruFile* file, int* width, int* height, int* bitDepth,
                                      int* colorType);

// Decodes the PNG file open in `file` (from its start) and hands out the
// window of `width` x `height` pixels whose upper-left corner is (x, y), 4
// bytes a pixel, in a buffer from oruMalloc that the caller frees with
// oruDelete. Nonzero on success; on failure `*buffer` is null.
KELLISPNG_VISIBLE int retrievePNGdata(OruFile* file, unsigned char** buffer, int x, int y,
                                      int width, int height);

// The same two over a file held in memory.
KELLISPNG_VISIBLE int retrievePNGinfoFromMemory(const uint8_t* bytes, size_t length, int* width,
                                                int* height, int* bitDepth, int* colorType);
KELLISPNG_VISIBLE int retrievePNGdataFromMemory(const uint8_t* bytes, size_t length,
                                                unsigned char** buffer, int x, int y, int width,
                                                int height);
