#pragma once

// Whole image files read into memory for the image readers, within limits
// that keep a hostile file from taking the process's memory.

#include <cstddef>
#include <cstdint>
#include <vector>

class COruUString;
struct OruFile;

enum {
    // Largest image file read (bytes).
    IMG_MAX_FILE_BYTES = 64 * 1024 * 1024,
    // Largest side and pixel count of a decoded image.
    IMG_MAX_SIDE = 16384,
    IMG_MAX_PIXELS = 1 << 25,
};

// The file's bytes; false when it cannot be opened or read, or is larger
// than IMG_MAX_FILE_BYTES.
bool imgReadFile(const COruUString& path, std::vector<uint8_t>& bytes);
// The same from an open stream, from its start.
bool imgReadStream(OruFile* file, std::vector<uint8_t>& bytes);
// Whether an image of this size may be decoded.
bool imgSizeAllowed(long width, long height);
