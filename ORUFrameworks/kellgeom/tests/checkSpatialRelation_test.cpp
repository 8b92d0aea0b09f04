// The area-intersection test against the geometry engine's own predicate on
// the same input: every pair of a table of shapes, both ways round.
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include <geos_c.h>
#include <gtest/gtest.h>

#include "COruMultiPointImpl.h"
#include "COruPolygonImpl.h"
#include "COruPolylineImpl.h"
#include "geomtesthelp.h"
#include "kellgeomops.h"

namespace {

// One entry feeds both sides of the comparison. For points, parts[0] holds them all; for lines,
// each part is one line; for polygons, the first part is the outer ring and later ones are holes.
struct Shape {
    const char* name;
    int kind; // 1 points, 2 lines, 3 polygon
    std::vector<Ring> parts;
};

std::string wktRing(const Ring& r) {
    std::string s = "(";
    for (size_t i = 0; i < r.size(); ++i) {
        char buf[64];
        // Seventeen significant digits bring a double back unchanged, so both sides work on the
        // same coordinates. Each number takes at most 24 characters, so two with their separators
        // fit in 64.
        std::snprintf(buf, sizeof buf, "%s%.17g %.17g", i ? ", " : "", r[i].x, r[i].y);
        s += buf;
    }
    return s + ")";
}

// WKT rings must end on their first point, which is why the triangles in the table repeat theirs;
// the reader would refuse an open ring.
std::string wkt(const Shape& s) {
    std::string out;
    if (s.kind == 1) {
        out = "MULTIPOINT (";
        for (size_t i = 0; i < s.parts[0].size(); ++i) {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s(%.17g %.17g)", i ? ", " : "", s.parts[0][i].x,
                          s.parts[0][i].y);
            out += buf;
        }
        return out + ")";
    }
    out = s.kind == 2 ? "MULTILINESTRING (" : "POLYGON (";
    for (size_t i = 0; i < s.parts.size(); ++i)
        out += (i ? ", " : "") + wktRing(s.parts[i]);
    return out + ")";
}

TOruRef<IOruFeatureGeometry> build(const Shape& s) {
    if (s.kind == 1)
        return asGeometryRef(makeMultiPoint(s.parts[0]));
    if (s.kind == 2)
        return asGeometryRef(makePolyline(s.parts));
    return asGeometryRef(makePolygon(s.parts));
}

// Swallows the engine's messages; failures still show up in the return values.
void geosMessage(const char*, ...) {}

TEST(checkSpatialRelation, AreaIntersectionAgreesWithTheEngine) {
    const Shape shapes[] = {
        {"square", 3, {square(0, 0, 10)}},
        {"overlapping square", 3, {square(5, 5, 10)}},
        {"square sharing an edge", 3, {square(10, 0, 10)}},
        {"square sharing a corner", 3, {square(10, 10, 3)}},
        {"far square", 3, {square(40, 40, 2)}},
        {"square inside", 3, {square(2, 2, 3)}},
        {"square with hole", 3, {square(0, 0, 10), reversed(square(3, 3, 4))}},
        {"square in the hole", 3, {square(4, 4, 2)}},
        {"triangle", 3, {{{-5, -5}, {5, 20}, {15, -5}, {-5, -5}}}},
        {"thin triangle touching", 3, {{{10, 2}, {12, 3}, {12, 2}, {10, 2}}}},
        {"line through", 2, {{{-5, 5}, {15, 5}}}},
        {"line along an edge", 2, {{{0, -3}, {0, 13}}}},
        {"line ending on the boundary", 2, {{{-5, 5}, {0, 5}}}},
        {"line inside the hole", 2, {{{4, 5}, {6, 5}}}},
        {"two lines, one crossing", 2, {{{20, 20}, {30, 30}}, {{5, -5}, {5, 1}}}},
        {"point inside", 1, {{{1, 1}}}},
        {"point on the boundary", 1, {{{10, 4}}}},
        {"points outside and in", 1, {{{50, 50}, {9, 9}}}},
        {"point in the hole", 1, {{{5, 5}}}},
    };
    GEOSContextHandle_t ctx = GEOS_init_r();
    GEOSContext_setNoticeHandler_r(ctx, geosMessage);
    GEOSContext_setErrorHandler_r(ctx, geosMessage);
    GEOSWKTReader* reader = GEOSWKTReader_create_r(ctx);
    int compared = 0;
    for (const Shape& filter : shapes) {
        // The first argument has to be a polygon, while the second runs through all kinds,
        // including the same shape.
        if (filter.kind != 3)
            continue;
        for (const Shape& feature : shapes) {
            TOruRef<IOruFeatureGeometry> a = build(filter);
            TOruRef<IOruFeatureGeometry> b = build(feature);
            GEOSGeometry* ga = GEOSWKTReader_read_r(ctx, reader, wkt(filter).c_str());
            GEOSGeometry* gb = GEOSWKTReader_read_r(ctx, reader, wkt(feature).c_str());
            ASSERT_NE(ga, nullptr) << filter.name;
            ASSERT_NE(gb, nullptr) << feature.name;
            // The pattern requires the interiors to meet and ignores everything else. Squares from
            // 0 to 10 and from 10 to 20 share just an edge, so they do not match, and neither does
            // a point on the boundary.
            const char expected = GEOSRelatePattern_r(ctx, ga, gb, "T********");
            long error = 0;
            const int got = checkSpatialRelation(1, a.get(), b.get(), 0, &error);
            EXPECT_EQ(error, 0) << filter.name << " / " << feature.name;
            // The engine returns 1 for a match, 0 for none and 2 for an exception, so the value is
            // compared with 1 instead of being used as a truth value.
            EXPECT_EQ(got != 0, expected == 1) << filter.name << " / " << feature.name;
            ++compared;
            GEOSGeom_destroy_r(ctx, ga);
            GEOSGeom_destroy_r(ctx, gb);
        }
    }
    // Ten polygons against nineteen shapes make 190 pairs; the limit catches a table or filter
    // change that leaves the loop with little to compare.
    EXPECT_GT(compared, 100);
    // The reader was created in this context, so it goes before the context is finished.
    GEOSWKTReader_destroy_r(ctx, reader);
    GEOS_finish_r(ctx);
}

} // namespace
