// libFuzzer harness for the readers of curved shapefile buffers: the whole
// input densified as a buffer, and as a curve list stripped of its
// degenerate arcs over a few fixed points.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "dbspatialtype_arc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    std::vector<uint8_t> copy(data, data + size);
    int32_t length = 0;
    uint8_t* out = DensifyOVINGeometry(copy.data(), static_cast<int32_t>(copy.size()), &length);
    std::free(out);
    const ovinXY points[] = {{0, 0}, {1, 1}, {2, 0}, {1e300, -1e300}};
    StripDegenerateArcs(1e-3, points, 4, copy.data(), static_cast<int32_t>(copy.size()));
    return 0;
}
