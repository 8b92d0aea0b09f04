// Fuzzes the PNG reader with arbitrary file contents.

#include <cstddef>
#include <cstdint>

#include "kellispng.h"
#include "kellutil.h"

// Uses the reported size as the window, so an accepted header leads to a full decode; a buffer
// exists to free only on success.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    if (!retrievePNGinfoFromMemory(data, size, &w, &h, nullptr, nullptr))
        return 0;
    unsigned char* pixels = nullptr;
    if (retrievePNGdataFromMemory(data, size, &pixels, 0, 0, w, h))
        oruDelete(pixels);
    return 0;
}
