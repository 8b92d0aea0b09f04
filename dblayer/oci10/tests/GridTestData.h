#pragma once

// Real shapes for the grid index tests (the census streets of a county and
// the Natural Earth countries, read from their shapefiles) and the exact
// integer walk that gives the cells a shape meets, as the reference.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "LayerTestEnv.h"
#include "ShapefileTestData.h"
#include "dbspix_io.h"
#include "shapegeom.h"

namespace gridtest {

// ---- An exact test of a path or a polygon against a closed rectangle, in stored units ----

inline int orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
    const __int128 v =
        static_cast<__int128>(bx - ax) * (cy - ay) - static_cast<__int128>(by - ay) * (cx - ax);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
inline bool onSegment(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py &&
           py <= std::max(ay, by);
}
inline bool segmentsMeet(const int64_t* p, const int64_t* q, const int64_t* r, const int64_t* s) {
    const int o1 = orient(p[0], p[1], q[0], q[1], r[0], r[1]);
    const int o2 = orient(p[0], p[1], q[0], q[1], s[0], s[1]);
    const int o3 = orient(r[0], r[1], s[0], s[1], p[0], p[1]);
    const int o4 = orient(r[0], r[1], s[0], s[1], q[0], q[1]);
    if (o1 != o2 && o3 != o4)
        return true;
    return (o1 == 0 && onSegment(p[0], p[1], q[0], q[1], r[0], r[1])) ||
           (o2 == 0 && onSegment(p[0], p[1], q[0], q[1], s[0], s[1])) ||
           (o3 == 0 && onSegment(r[0], r[1], s[0], s[1], p[0], p[1])) ||
           (o4 == 0 && onSegment(r[0], r[1], s[0], s[1], q[0], q[1]));
}
inline bool inSquare(const int64_t* p, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    return p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1;
}
// A path (x, y pairs) meets the closed rectangle (x0, y0)-(x1, y1).
inline bool lineMeetsRect(const std::vector<int64_t>& xy, int64_t x0, int64_t y0, int64_t x1,
                          int64_t y1) {
    const int64_t c[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    const size_t n = xy.size() / 2;
    for (size_t i = 0; i < n; ++i) {
        if (inSquare(&xy[2 * i], x0, y0, x1, y1))
            return true;
        if (i + 1 < n)
            for (int e = 0; e < 4; ++e)
                if (segmentsMeet(&xy[2 * i], &xy[2 * i + 2], c[e], c[e + 1]))
                    return true;
    }
    return false;
}
// The point lies inside the rings by the even-odd rule (strictly: a point
// on a ring is met by the ring itself).
inline bool insideRings(const std::vector<std::vector<int64_t>>& rings, int64_t px, int64_t py) {
    bool in = false;
    for (const std::vector<int64_t>& r : rings) {
        const size_t n = r.size() / 2;
        for (size_t i = 0, j = n - 1; i < n; j = i++) {
            const int64_t xi = r[2 * i], yi = r[2 * i + 1], xj = r[2 * j], yj = r[2 * j + 1];
            if ((yi > py) == (yj > py))
                continue;
            // px < the crossing's x, exactly: compare (px - xi)(yj - yi) with (xj - xi)(py - yi).
            const __int128 lhs = static_cast<__int128>(px - xi) * (yj - yi);
            const __int128 rhs = static_cast<__int128>(xj - xi) * (py - yi);
            if (yj > yi ? lhs < rhs : lhs > rhs)
                in = !in;
        }
    }
    return in;
}

// The paths (or rings) of a shape in system units, and whether it is an area.
struct Paths {
    std::vector<std::vector<int64_t>> paths;
    bool area = false;
};
inline Paths pathsOf(SG_SHAPE shape) {
    Paths out;
    SG_SYSTEM_VIEW v{};
    if (SgsShapeGetSystem(shape, &v) != 0)
        return out;
    out.area = (v.entity & 0xff) == 8;
    for (int32_t k = 0; k < v.numSubparts; ++k) {
        const int32_t first = v.subparts[k];
        const int32_t end = k + 1 < v.numSubparts ? v.subparts[k + 1] : v.numPoints;
        out.paths.emplace_back(v.xy + 2 * first, v.xy + 2 * end);
    }
    return out;
}
inline bool meetsRect(const Paths& p, int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    for (const std::vector<int64_t>& path : p.paths)
        if (lineMeetsRect(path, x0, y0, x1, y1))
            return true;
    return p.area && insideRings(p.paths, x0, y0);
}

// The values numbered n on an axis of cells of size s, closed: a number
// is a value over the size rounded towards zero, so cell 0 spans -s to s.
inline std::pair<int64_t, int64_t> cellSpan(int64_t n, int64_t s) {
    return {(n > 0 ? n : n - 1) * s, (n < 0 ? n : n + 1) * s};
}

using Cells = std::vector<std::pair<int64_t, int64_t>>;

// The cells (offset added) of the first level where the shape meets at
// most four, every cell of a range of at most two, else the last level's.
inline Cells sparseCells(const Paths& p, const int64_t env[4], const int64_t sizes[3]) {
    Cells met;
    const int64_t offs[3] = {0, DB_GRID_LEVEL2_OFFSET, DB_GRID_LEVEL3_OFFSET};
    for (int l = 0; l < 3 && sizes[l] > 0; ++l) {
        const int64_t s = sizes[l];
        const int64_t r[4] = {env[0] / s, env[1] / s, env[2] / s, env[3] / s};
        const bool few = (r[2] - r[0] + 1) * (r[3] - r[1] + 1) <= 2;
        met.clear();
        for (int64_t gx = r[0]; gx <= r[2]; ++gx)
            for (int64_t gy = r[1]; gy <= r[3]; ++gy) {
                const auto [x0, x1] = cellSpan(gx, s);
                const auto [y0, y1] = cellSpan(gy, s);
                if (few || meetsRect(p, x0, y0, x1, y1))
                    met.push_back({gx + offs[l], gy + offs[l]});
            }
        if (few || met.size() <= 4)
            break;
    }
    return met;
}

// ---- Shapefiles ----

// The polyline and polygon records of a shapefile (one reader for the layer tests).
using Record = shptest::Shape;
inline std::vector<Record> readShapefile(const std::string& path) {
    return shptest::readShapes(path);
}

// The record as a shape of the reference: 0 or the library's code.
inline int shapeOf(const Record& r, SG_COORDREF ref, SG_SHAPE* out) {
    int rc = SgShapeCreate(ref, out);
    if (rc != 0)
        return rc;
    const int32_t n = static_cast<int32_t>(r.points.size());
    const int32_t parts = static_cast<int32_t>(r.parts.size());
    return r.type == 5 ? SgShapeGeneratePolygon(n, parts, r.parts.data(), r.points.data(), nullptr,
                                                nullptr, *out)
                       : SgShapeGenerateLine(n, parts, r.parts.data(), r.points.data(), nullptr,
                                             nullptr, *out);
}

using shptest::fixture;
using shptest::sharedData;

// S1 of layer 1 holds exactly these rows ("(sp_fid,gx,gy),..."), each once.
inline void expectIndexRows(const std::string& values, size_t rows) {
    using namespace insttest;
    startWithout({"TABLE zel.want_rows"});
    EXPECT_TRUE(raw("CREATE TABLE zel.want_rows (sp_fid numeric, gx numeric, gy numeric)"));
    if (!values.empty()) {
        EXPECT_TRUE(raw("INSERT INTO zel.want_rows VALUES " + values));
    }
    EXPECT_EQ(one("SELECT count(*) FROM zel.s1"), std::to_string(rows));
    EXPECT_EQ(one("SELECT count(*) FROM (SELECT sp_fid, gx, gy FROM zel.s1 EXCEPT SELECT * FROM "
                  "zel.want_rows) d"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM (SELECT * FROM zel.want_rows EXCEPT SELECT sp_fid, gx, "
                  "gy FROM zel.s1) d"),
              "0");
    startWithout({"TABLE zel.want_rows"});
}

} // namespace gridtest
