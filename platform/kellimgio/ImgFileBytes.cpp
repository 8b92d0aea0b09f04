/*
 * Loads whole files in chunks of up to 64 KiB and holds the size limits that the image decoders
 * check before they allocate.
 */
#include "ImgFileBytes.h"

#include <cstdio>

#include "COruUString.h"
#include "kellstreamio.h"

bool imgReadStream(OruFile* file, std::vector<uint8_t>& bytes) {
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
            // Tested before the append, so the vector does not grow past the limit; a file of
            // exactly that size passes.
            if (bytes.size() + size_t(n) > size_t(IMG_MAX_FILE_BYTES))
                return false;
            bytes.insert(bytes.end(), chunk, chunk + n);
        }
    } catch (...) {
        bytes.clear();
        return false;
    }
    return veloru_ferror(file) == 0;
}

bool imgReadFile(const COruUString& path, std::vector<uint8_t>& bytes) {
    OruFile* file = veloru_fopen(path, "rb");
    if (!file)
        return false;
    const bool ok = imgReadStream(file, bytes);
    veloru_fclose(file);
    return ok;
}

// The side limits come first and keep the product small: 16384 x 2048 just passes, 16384 x 2049
// does not.
bool imgSizeAllowed(long width, long height) {
    return width > 0 && height > 0 && width <= IMG_MAX_SIDE && height <= IMG_MAX_SIDE &&
           width * height <= long(IMG_MAX_PIXELS);
}
