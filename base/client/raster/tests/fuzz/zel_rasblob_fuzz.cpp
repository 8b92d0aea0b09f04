// Hostile bytes against the decoders of the band blobs: a colour map or a
// statistics record comes back whole or not at all, never read past the
// bytes given; what comes back serialises to as many bytes as it came from.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zelalloc.h"
#include "zelrasterapi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 20)
        return 0;
    // A copy of exactly the input's size, so that a read past it is seen.
    auto* bytes = static_cast<unsigned char*>(std::malloc(size > 0 ? size : 1));
    if (size > 0)
        std::memcpy(bytes, data, size);
    const LONG length = static_cast<LONG>(size);
    if (ZE_RASBAND_COLORMAP* c = ZES_rasterband_colormap_deserialize(bytes, length)) {
        unsigned char* again = nullptr;
        LONG n = 0;
        if (ZES_rasterband_colormap_serialize(c, &again, &n) == 0) {
            // The leading length may be below the bytes' count; the rest
            // comes back as it was.
            if (n != length || std::memcmp(again + 4, bytes + 4, size - 4) != 0)
                std::abort();
            ZES_free(again);
        }
        ZES_rasterband_colormap_free(c);
    }
    if (ZE_RASBAND_STATS* s = ZES_rasterband_stats_deserialize(bytes, length)) {
        unsigned char* again = nullptr;
        LONG n = 0;
        if (ZES_rasterband_stats_serialize(s, &again, &n) == 0) {
            if (n != length)
                std::abort();
            ZES_free(again);
        }
        ZES_rasterband_stats_free(s);
    }
    std::free(bytes);
    return 0;
}
