#pragma once

// The polylines and polygons of a shapefile as the layer tests read them:
// points, part starts, the record's own bytes and its envelope, every count
// checked against the record.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shapegeom.h"

namespace shptest {

struct Shape {
    int type = 0; // 3 polyline, 5 polygon
    std::vector<SG_POINT> points{};
    std::vector<int32_t> parts{};
    std::vector<unsigned char> record{}; // the shapefile record
    double env[4] = {1e300, 1e300, -1e300, -1e300};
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

// The records of type 3 and 5 (others are passed over); reading stops at
// the first record that does not hold what it announces.
inline std::vector<Shape> readShapes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<Shape> out;
    size_t at = 100;
    while (b.size() >= 100 && at + 8 <= b.size()) {
        const size_t len = size_t(be32(&b[at + 4])) * 2;
        const size_t rec = at + 8;
        if (rec + len > b.size() || len < 4)
            break;
        const unsigned char* r = &b[rec];
        const uint32_t type = le32(r);
        if ((type == 3 || type == 5) && len >= 44) {
            const uint32_t parts = le32(r + 36), points = le32(r + 40);
            if (44 + size_t(parts) * 4 + size_t(points) * 16 > len)
                break;
            Shape s;
            s.type = int(type);
            s.record.assign(r, r + len);
            for (uint32_t i = 0; i < parts; ++i)
                s.parts.push_back(static_cast<int32_t>(le32(r + 44 + 4 * i)));
            const unsigned char* pts = r + 44 + 4 * parts;
            for (uint32_t i = 0; i < points; ++i) {
                const SG_POINT p{le64f(pts + 16 * i), le64f(pts + 16 * i + 8)};
                s.points.push_back(p);
                s.env[0] = std::min(s.env[0], p.x);
                s.env[1] = std::min(s.env[1], p.y);
                s.env[2] = std::max(s.env[2], p.x);
                s.env[3] = std::max(s.env[3], p.y);
            }
            out.push_back(std::move(s));
        }
        at = rec + len;
    }
    return out;
}

using ShapeRecord = Shape;

// A fixture of the database layer's tests.
inline std::string fixture(const char* name) {
    return std::string(ZELORA_TEST_FIXTURES) + "/" + name;
}

// A file of the public data the tests read: ORU_SHARED_DATA (every test
// program sets it), else the repository's tests/fixtures.
inline std::string sharedData(const char* name) {
    const char* d = std::getenv("ORU_SHARED_DATA");
    return (d && *d ? std::string(d)
                    : std::string(ZELORA_TEST_FIXTURES) + "/../../../../tests/fixtures") +
           "/" + name;
}

} // namespace shptest
