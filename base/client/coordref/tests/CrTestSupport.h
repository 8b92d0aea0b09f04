// What the coordinate-reference and table tests share: a registered
// connection record (the calls answer "not started" without one), the text
// of a file, the polygons and lines of real shapefiles, and GEOS's own
// geometry of an engine shape.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifndef GEOS_USE_ONLY_R_API
#define GEOS_USE_ONLY_R_API
#endif
#include <geos_c.h>

#include "zelconn.h"
#include "zelcoordref.h"
#include "zelstable.h"

namespace crtest {

// A connection record without a server: enough for the client-only calls.
class CrOpenConnection {
  public:
    CrOpenConnection() {
        r_ = static_cast<ZE_CONNECTION>(std::calloc(1, sizeof(_ZE_ClientRecord)));
        S_InitHandle(r_);
        S_AddConnection(r_);
    }
    ~CrOpenConnection() {
        S_RemoveConnection(r_);
        S_FreeHandle(r_);
    }
    CrOpenConnection(const CrOpenConnection&) = delete;
    CrOpenConnection& operator=(const CrOpenConnection&) = delete;

  private:
    ZE_CONNECTION r_;
};

inline std::string crSharedData(const std::string& rel) {
    const char* root = std::getenv("ORU_SHARED_DATA");
    return std::string(root ? root : "/work/shared/data") + "/" + rel;
}

inline std::string crReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// One shapefile record: its parts as lists of (x, y).
struct CrShpRecord {
    int type = 0;
    std::vector<std::vector<double>> parts; // x0, y0, x1, y1, ...
};

inline uint32_t crLe32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint32_t crBe32(const unsigned char* p) {
    return uint32_t(p[3]) | uint32_t(p[2]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[0]) << 24;
}
inline double crLeF64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    double d;
    std::memcpy(&d, &v, 8);
    return d;
}

// The polyline (3) and polygon (5) records of a shapefile; every count and
// offset is checked against the bytes there.
inline std::vector<CrShpRecord> crReadShp(const std::string& path) {
    const std::string bytes = crReadText(path);
    std::vector<CrShpRecord> out;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t at = 100;
    while (at + 8 <= bytes.size()) {
        const size_t len = size_t(crBe32(b + at + 4)) * 2;
        const size_t body = at + 8;
        if (len < 4 || body + len > bytes.size())
            break;
        at = body + len;
        const int type = int(crLe32(b + body));
        if ((type != 3 && type != 5) || len < 44)
            continue;
        const uint32_t np = crLe32(b + body + 36), n = crLe32(b + body + 40);
        if (np == 0 || n == 0 || 44 + size_t(np) * 4 + size_t(n) * 16 > len)
            continue;
        CrShpRecord r;
        r.type = type;
        for (uint32_t p = 0; p < np; ++p) {
            const uint32_t first = crLe32(b + body + 44 + 4 * p);
            const uint32_t last = p + 1 < np ? crLe32(b + body + 44 + 4 * (p + 1)) : n;
            if (first >= last || last > n)
                break;
            std::vector<double> xy;
            for (uint32_t i = first; i < last; ++i) {
                const unsigned char* q = b + body + 44 + 4 * np + 16 * size_t(i);
                xy.push_back(crLeF64(q));
                xy.push_back(crLeF64(q + 8));
            }
            r.parts.push_back(std::move(xy));
        }
        out.push_back(std::move(r));
    }
    return out;
}

// An engine shape record of a line or area in the reference's system units
// (parts separated as the record keeps them).
inline ZE_SHAPE crEngineShape(ZE_COORDREF ref, const CrShpRecord& rec) {
    ZE_SHAPE s = nullptr;
    if (ZES_shape_create(ref, &s) != 0)
        return nullptr;
    double fx = 0, fy = 0, u = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    std::vector<ZE_INT64> pts;
    for (size_t p = 0; p < rec.parts.size(); ++p) {
        if (p > 0) {
            pts.push_back(ZES_PART_SEPARATOR);
            pts.push_back(ZES_PART_SEPARATOR);
        }
        for (size_t i = 0; i + 1 < rec.parts[p].size(); i += 2) {
            pts.push_back(std::llround((rec.parts[p][i] - fx) * u));
            pts.push_back(std::llround((rec.parts[p][i + 1] - fy) * u));
        }
    }
    const LONG n = LONG(pts.size() / 2);
    ZES_shape_allocate(s, n, 0, 0);
    std::memcpy(s->pts, pts.data(), pts.size() * sizeof(ZE_INT64));
    s->entity = SHORT(rec.type == 5 ? ZE_AREA_SHAPE : ZE_LINE_SHAPE);
    if (rec.parts.size() > 1)
        s->entity = SHORT(s->entity | 0x100);
    ZES_calc_notransmit_fields(s);
    return s;
}

// GEOS's own geometry of an engine shape, in system units.
inline GEOSGeometry* crGeosOf(GEOSContextHandle_t h, ZE_COORDREF ref, ZE_SHAPE s) {
    SG_SHAPE g = nullptr;
    SgShapeCreate(ref, &g);
    if (ZES_shape_to_sg(s, g) != 0) {
        SgShapeFree(g);
        return nullptr;
    }
    int32_t type = 0, parts = 0, subs = 0, n = 0;
    SgShapeGetType(g, &type);
    SgShapeGetNumParts(g, &parts, &subs);
    SgShapeGetNumPoints(g, 0, 0, &n);
    std::vector<int32_t> po(static_cast<size_t>(parts)), so(static_cast<size_t>(subs));
    std::vector<SG_POINT> pts(static_cast<size_t>(n));
    SgShapeGetAllPoints(g, 0, po.data(), so.data(), pts.data(), nullptr, nullptr);
    SgShapeFree(g);
    double fx = 0, fy = 0, u = 1;
    SgCoordRefGetXY(ref, &fx, &fy, &u);
    auto seq = [&](int32_t from, int32_t to) {
        GEOSCoordSequence* cs = GEOSCoordSeq_create_r(h, unsigned(to - from), 2);
        for (int32_t i = from; i < to; ++i)
            GEOSCoordSeq_setXY_r(h, cs, unsigned(i - from),
                                 double(std::llround((pts[size_t(i)].x - fx) * u)),
                                 double(std::llround((pts[size_t(i)].y - fy) * u)));
        return cs;
    };
    auto subEnd = [&](int32_t k) { return k + 1 < subs ? so[size_t(k + 1)] : n; };
    std::vector<GEOSGeometry*> pieces;
    for (int32_t p = 0; p < parts; ++p) {
        const int32_t first = po[size_t(p)], last = p + 1 < parts ? po[size_t(p + 1)] : subs;
        if ((type & 0xff) == ZE_AREA_SHAPE) {
            GEOSGeometry* shell =
                GEOSGeom_createLinearRing_r(h, seq(so[size_t(first)], subEnd(first)));
            std::vector<GEOSGeometry*> holes;
            for (int32_t k = first + 1; k < last; ++k)
                holes.push_back(GEOSGeom_createLinearRing_r(h, seq(so[size_t(k)], subEnd(k))));
            pieces.push_back(
                GEOSGeom_createPolygon_r(h, shell, holes.data(), unsigned(holes.size())));
        } else {
            pieces.push_back(GEOSGeom_createLineString_r(h, seq(so[size_t(first)], subEnd(first))));
        }
    }
    const int kind = (type & 0xff) == ZE_AREA_SHAPE ? GEOS_MULTIPOLYGON : GEOS_MULTILINESTRING;
    return GEOSGeom_createCollection_r(h, kind, pieces.data(), unsigned(pieces.size()));
}

// A shape search table over the world in degrees, on the grid the real-data
// runs share (a millionth of a degree from -400), holding engine shapes with
// their GEOS geometries; the holder frees them all.
struct CrWorldTable {
    ZE_COORDREF ref = nullptr;
    ZE_STABLE table = nullptr;
    GEOSContextHandle_t h = GEOS_init_r();
    std::vector<ZE_SHAPE> shapes;
    std::vector<GEOSGeometry*> geoms;
    int created;

    CrWorldTable() {
        SgCoordRefCreate(&ref);
        SgCoordRefSetXY(ref, -400, -400, 1e6);
        const ZE_ENVELOPE extent = {-180, -90, 180, 90};
        created = ZE_stable_create(&extent, ref, &table);
    }
    ~CrWorldTable() {
        for (GEOSGeometry* g : geoms)
            GEOSGeom_destroy_r(h, g);
        GEOS_finish_r(h);
        for (ZE_SHAPE s : shapes)
            ZES_shape_free(s);
        if (table != nullptr)
            ZE_stable_free(table);
        SgCoordRefFree(ref);
    }
    CrWorldTable(const CrWorldTable&) = delete;
    CrWorldTable& operator=(const CrWorldTable&) = delete;

    // Puts a shape with its geometry in under the next id: that id, or 0
    // (both freed) when there is no geometry or the table refuses the shape.
    LONG add(ZE_SHAPE s, GEOSGeometry* g) {
        const LONG id = LONG(shapes.size()) + 1;
        if (g == nullptr || ZE_stable_add_shape(table, s, id, nullptr) != 0) {
            if (g != nullptr)
                GEOSGeom_destroy_r(h, g);
            ZES_shape_free(s);
            return 0;
        }
        shapes.push_back(s);
        geoms.push_back(g);
        return id;
    }
};

} // namespace crtest
