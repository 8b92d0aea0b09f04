// Fuzzes the JPEG and GIF readers with arbitrary file contents.

#include <cstddef>
#include <cstdint>

#include "GIFImage.h"
#include "GImage.h"
#include "JPGImage.h"
#include "OruObjectImpl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    JPGImage jpg(data, size);
    TOruRef<GImage> fromJpeg(jpg.GetImage());
    GIFImage gif(data, size);
    TOruRef<GImage> fromGif(gif.GetImage());
    return 0;
}
