#pragma once

// The census streets of the layer tests: the polylines of a county's
// address-feature shapefile (tests/fixtures/streets), read with every count
// checked against its record.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "ShapefileTestData.h"
#include "shapegeom.h"

namespace insttest {

// ---- The census streets, read from their shapefile ----

using Street = shptest::Shape;

// The polylines of a shapefile (every count checked against the record).
inline std::vector<Street> readStreets(const std::string& path) {
    std::vector<Street> out = shptest::readShapes(path);
    out.erase(std::remove_if(out.begin(), out.end(), [](const Street& s) { return s.type != 3; }),
              out.end());
    return out;
}

using shptest::fixture;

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
