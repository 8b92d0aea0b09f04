// Fuzzes the JPEG and GIF readers with arbitrary file contents.

#include <cstddef>
#include <cstdint>

#include "GIFImage.h"
#include "GImage.h"
#include "JPGImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JPGImage jpg(data, size);
    if (GImage* img = jpg.GetImage())
        img->release();
    GIFImage gif(data, size);
    if (GImage* img = gif.GetImage())
        img->release();
    return 0;
}
