#pragma once

// The shapes of the layer tests' shapefile fixtures (census streets,
// Natural Earth countries): polylines and polygons read from a .shp with
// every count checked against its record.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shapegeom.h"

namespace shptest {

// One record: its parts' points (offsets into points) and its kind (3
// polyline, 5 polygon).
struct ShapeRecord {
    std::vector<SG_POINT> points;
    std::vector<int32_t> parts;
    uint32_t kind = 0;
};

inline uint32_t be32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
inline uint32_t le32(const unsigned char* p) {
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}
inline double le64f(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// The polylines and polygons of a shapefile, in file order (other records
// are passed over).
inline std::vector<ShapeRecord> readShapes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<ShapeRecord> out;
    size_t at = 100;
    while (b.size() >= 100 && at + 8 <= b.size()) {
        const size_t len = size_t(be32(&b[at + 4])) * 2;
        const size_t rec = at + 8;
        if (rec + len > b.size() || len < 4)
            break;
        const unsigned char* r = &b[rec];
        const uint32_t kind = le32(r);
        if ((kind == 3 || kind == 5) && len >= 44) {
            const uint32_t parts = le32(r + 36), points = le32(r + 40);
            if (44 + size_t(parts) * 4 + size_t(points) * 16 > len)
                break;
            ShapeRecord s;
            s.kind = kind;
            for (uint32_t i = 0; i < parts; ++i)
                s.parts.push_back(static_cast<int32_t>(le32(r + 44 + 4 * i)));
            const unsigned char* pts = r + 44 + 4 * parts;
            for (uint32_t i = 0; i < points; ++i)
                s.points.push_back(SG_POINT{le64f(pts + 16 * i), le64f(pts + 16 * i + 8)});
            out.push_back(std::move(s));
        }
        at = rec + len;
    }
    return out;
}

// A fixture of the database layer's tests.
inline std::string fixture(const char* name) {
    return std::string(ZELORA_TEST_FIXTURES) + "/" + name;
}

} // namespace shptest
