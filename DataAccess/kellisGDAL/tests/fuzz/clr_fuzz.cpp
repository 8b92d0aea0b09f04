#include <cstddef>
#include <cstdint>

#include "COruUString.h"
#include "GDALOldRasterRenderer.h"

// The bytes of a colour-map file: read, then every entry looked up and a few
// values coloured. Whatever the file holds, the table stays in value order.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TOruRef<GDALOldRasterRenderer> renderer(new GDALOldRasterRenderer());
    if (!renderer->initFromStandardColormapText(reinterpret_cast<const char*>(data), size, 1))
        __builtin_trap();
    double previous = -1;
    for (long i = 0; i < renderer->getLookupCount(); ++i) {
        double low, high;
        unsigned char r, g, b, a;
        int kind;
        COruUString label;
        if (!renderer->getLookup(i, low, high, r, g, b, a, kind, label) || low < previous ||
            low < 0 || a != 255)
            __builtin_trap();
        previous = low;
    }
    unsigned char r, g, b, a;
    for (double v : {-1.0, 0.0, 1.0, 255.0, 65535.0, 1e300})
        renderer->getColor(v, r, g, b, a);
    return 0;
}
