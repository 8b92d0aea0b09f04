// Checked reads of shapefile buffers for the SDO_GEOMETRY converter. Every
// value is copied bytewise (doubles in a buffer need not be aligned).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "dbsdo_convert.h"
#include "dbspatialtype_arc.h"

namespace sdoconv {

struct BufferView {
    const uint8_t* data;
    int32_t length;

    bool fits(size_t at, size_t n) const {
        return data && length >= 0 && at <= size_t(length) && n <= size_t(length) - at;
    }
    bool i32(size_t at, int32_t* v) const {
        if (!fits(at, 4))
            return false;
        std::memcpy(v, data + at, 4);
        return true;
    }
    bool u32(size_t at, uint32_t* v) const {
        if (!fits(at, 4))
            return false;
        std::memcpy(v, data + at, 4);
        return true;
    }
    bool f64(size_t at, double* v) const {
        if (!fits(at, 8))
            return false;
        std::memcpy(v, data + at, 8);
        return true;
    }
};

// A polyline or polygon buffer whose sections have been found within its
// length: part starts rising from 0 to at most the point count.
struct MultipartView {
    BufferView b{nullptr, 0};
    uint32_t type_word = 0;
    int32_t num_parts = 0, num_points = 0;
    size_t parts_at = 0, points_at = 0, z_at = 0, m_at = 0, ids_at = 0, curve_at = 0;
    int32_t curve_count = 0;
    int32_t curve_bytes = 0; // the curve list with its count; 0 without curves

    bool read(const uint8_t* data, int32_t length) {
        b = BufferView{data, length};
        if (!b.u32(0, &type_word) || !b.i32(36, &num_parts) || !b.i32(40, &num_points) ||
            num_parts < 0 || num_points < 0)
            return false;
        const bool z = (type_word & 0x80000000u) != 0 || type_word == 10 || type_word == 13 ||
                       type_word == 15 || type_word == 19;
        const bool m = (type_word & 0x40000000u) != 0 || type_word == 13 || type_word == 15 ||
                       type_word == 23 || type_word == 25;
        const bool ids = (type_word & 0x10000000u) != 0;
        const bool curves = (type_word & 0x20000000u) != 0;
        const size_t np = size_t(num_points);
        parts_at = 44;
        points_at = parts_at + 4 * size_t(num_parts);
        z_at = points_at + 16 * np;
        m_at = z_at + (z ? 16 + 8 * np : 0);
        ids_at = m_at + (m ? 16 + 8 * np : 0);
        curve_at = ids_at + (ids ? 4 * np : 0);
        if (curve_at > size_t(length))
            return false;
        if (curves) {
            if (!b.i32(curve_at, &curve_count) || curve_count < 0 ||
                size_t(curve_count) > (size_t(length) - curve_at - 4) / OVIN_CURVE_RECORD_BYTES)
                return false;
            curve_bytes = 4 + curve_count * OVIN_CURVE_RECORD_BYTES;
        }
        int32_t previous = 0;
        for (int32_t i = 0; i < num_parts; ++i) {
            const int32_t start = part(i);
            if (start < previous || start > num_points)
                return false;
            previous = start;
        }
        return true;
    }
    int32_t part(int32_t i) const {
        int32_t v = 0;
        b.i32(parts_at + 4 * size_t(i), &v);
        return v;
    }
    ovinXY point(int32_t i) const {
        ovinXY p{0, 0};
        b.f64(points_at + 16 * size_t(i), &p.x);
        b.f64(points_at + 16 * size_t(i) + 8, &p.y);
        return p;
    }
    double z(int32_t i) const {
        double v = 0;
        b.f64(z_at + 16 + 8 * size_t(i), &v);
        return v;
    }
    double m(int32_t i) const {
        double v = 0;
        b.f64(m_at + 16 + 8 * size_t(i), &v);
        return v;
    }
    int32_t id(int32_t i) const {
        int32_t v = 0;
        b.i32(ids_at + 4 * size_t(i), &v);
        return v;
    }
};

// The span of element i of a record in ordinates: [start, end), checked
// against the ordinates and the dimensions. false for a broken element.
bool elementSpan(const sdoGEOMETRY& g, int32_t i, int dims, size_t* start, size_t* end);

} // namespace sdoconv
