// libFuzzer harness for the SDO_GEOMETRY converter: the input exported as a
// shapefile buffer (and what comes out imported again), and read as a
// stored value: a gtype, flags, element triplets and ordinates as they
// would arrive from the database, counts included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "dbsdo_convert.h"

namespace {

template <typename T> T take(const uint8_t*& p, const uint8_t* end) {
    T v{};
    if (size_t(end - p) >= sizeof v) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
    } else {
        p = end;
    }
    return v;
}

void importOnce(sdoGEOMETRY* g) {
    int32_t capacity = 0, size = 0, type = 0;
    int flag = 0;
    uint8_t* buffer = nullptr;
    ImportFromSDOGeometry(g, 1, &capacity, &buffer, &size, &type, &flag);
    std::free(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::vector<uint8_t> copy(data, data + size);
    int status = 0;
    for (int rect : {0, 1}) {
        sdoGEOMETRY_Ptr g = ExportToSDOGeometry(1e-6, copy.data(), static_cast<int32_t>(size), 1,
                                                rect, rect, &status);
        if (g) {
            sdoGEOMETRY_AsText(g.get());
            importOnce(g.get());
        }
    }
    int notExportable = 0;
    CanExportToSDOGeometry(copy.data(), static_cast<int32_t>(size), &notExportable);

    const uint8_t* p = data;
    const uint8_t* end = data + size;
    sdoGEOMETRY g;
    g.gtype = take<uint32_t>(p, end);
    g.hasZ = take<uint8_t>(p, end) & 1;
    g.hasM = take<uint8_t>(p, end) & 1;
    g.hasIDs = take<uint8_t>(p, end) & 1;
    const uint8_t triplets = take<uint8_t>(p, end);
    for (uint8_t i = 0; i < triplets && p < end; ++i) {
        sdoTRIPLET t;
        t.offset = take<int16_t>(p, end);
        t.etype = take<int16_t>(p, end);
        t.interpretation = take<int8_t>(p, end);
        g.elements.push_back(t);
    }
    // The counts claim what they like; the arrays hold what is there.
    g.cElements = take<int8_t>(p, end);
    g.cOrdinates = take<int16_t>(p, end);
    while (size_t(end - p) >= 8)
        g.ordinates.push_back(take<double>(p, end));
    g.ids.assign(g.ordinates.size() / 2, 1);
    g.measures.assign(g.ordinates.size() / 3, 0.5);
    sdoGEOMETRY_AsText(&g);
    sdoGEOMETRY_OrientationKnown(&g);
    importOnce(&g);
    return 0;
}
