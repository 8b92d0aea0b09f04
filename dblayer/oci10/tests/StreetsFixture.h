#pragma once

// The census streets of the layer tests: the polylines of a county's
// address-feature shapefile (tests/fixtures/streets), read with every count
// checked against its record.

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shapegeom.h"

namespace insttest {

// ---- The census streets, read from their shapefile ----

struct Street {
    std::vector<SG_POINT> points;
    std::vector<int32_t> parts;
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

// The polylines of a shapefile (every count checked against the record).
inline std::vector<Street> readStreets(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    std::vector<Street> out;
    size_t at = 100;
    while (b.size() >= 100 && at + 8 <= b.size()) {
        const size_t len = size_t(be32(&b[at + 4])) * 2;
        const size_t rec = at + 8;
        if (rec + len > b.size() || len < 44)
            break;
        const unsigned char* r = &b[rec];
        if (le32(r) == 3) {
            const uint32_t parts = le32(r + 36), points = le32(r + 40);
            if (44 + size_t(parts) * 4 + size_t(points) * 16 > len)
                break;
            Street s;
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

inline std::string fixture(const char* name) {
    return std::string(ZELORA_TEST_FIXTURES) + "/" + name;
}

// The envelope of a street: minx, miny, maxx, maxy.
inline std::array<double, 4> envelopeOf(const Street& s) {
    std::array<double, 4> e = {1e300, 1e300, -1e300, -1e300};
    for (const SG_POINT& p : s.points) {
        e[0] = p.x < e[0] ? p.x : e[0];
        e[1] = p.y < e[1] ? p.y : e[1];
        e[2] = p.x > e[2] ? p.x : e[2];
        e[3] = p.y > e[3] ? p.y : e[3];
    }
    return e;
}

// The VALUES text of F<n> rows (fid, numofpts, entity, eminx, eminy, emaxx,
// emaxy, area, len) of the streets, feature ids 1 .. n; their envelopes in
// envs when asked.
inline std::string featureRowsOf(const std::vector<Street>& streets,
                                 std::vector<std::array<double, 4>>* envs = nullptr) {
    std::string values;
    for (size_t f = 0; f < streets.size(); ++f) {
        const std::array<double, 4> e = envelopeOf(streets[f]);
        if (envs)
            envs->push_back(e);
        char row[256];
        std::snprintf(row, sizeof row, "%s(%zu, 2, 2, %.17g, %.17g, %.17g, %.17g, 0, 1)",
                      values.empty() ? "" : ",", f + 1, e[0], e[1], e[2], e[3]);
        values += row;
    }
    return values;
}

} // namespace insttest
