// Shapes to SDO_GEOMETRY records and back: hand-made shapes of every kind
// and dimension, the Natural Earth countries and the census streets come
// back point for point; the records handed to PostGIS as the geometries
// they describe give the shapes' own areas, lengths, part counts and ring
// orientation; broken records and buffers are refused.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "PgTestDb.h"
#include "ShapefileTestData.h"
#include "dbsdo_convert.h"

namespace {

// ---- Shapefile buffers made by hand ----

struct Buf {
    // Numbers are appended as they lie in memory, in the byte order of the machine that runs the
    // tests.
    std::vector<uint8_t> b;
    void i(int32_t v) { put(&v, 4); }
    void u(uint32_t v) { put(&v, 4); }
    void d(double v) { put(&v, 8); }
    // A length of zero adds nothing, even with the null pointer an empty vector may give, so
    // multipartBuf can pass its curve bytes without testing for them.
    void put(const void* p, size_t n) {
        const uint8_t* c = static_cast<const uint8_t*>(p);
        b.insert(b.end(), c, c + n);
    }
    // Writes the lowest value, the highest, then the values. The first value seeds both limits, so
    // {7, 8} gives 7, 8, 7, 8 and a list of negatives does not keep 0 as its top. An empty list
    // leaves two zeros and no values.
    void range(const std::vector<double>& v) {
        double lo = 0, hi = 0;
        for (size_t k = 0; k < v.size(); ++k) {
            lo = k ? std::min(lo, v[k]) : v[k];
            hi = k ? std::max(hi, v[k]) : v[k];
        }
        d(lo);
        d(hi);
        for (double x : v)
            d(x);
    }
    // Writes xmin, ymin, xmax, ymax from interleaved pairs: {0, 0, 1, 1, 2, 0} gives 0, 0, 2, 1.
    // It looks at vertices alone, so the bulge of an arc is not in it. No points give four zeros.
    void box(const std::vector<double>& xy) {
        double e[4] = {0, 0, 0, 0};
        for (size_t k = 0; k < xy.size(); k += 2) {
            e[0] = k ? std::min(e[0], xy[k]) : xy[k];
            e[1] = k ? std::min(e[1], xy[k + 1]) : xy[k + 1];
            e[2] = k ? std::max(e[2], xy[k]) : xy[k];
            e[3] = k ? std::max(e[3], xy[k + 1]) : xy[k + 1];
        }
        for (double v : e)
            d(v);
    }
};

// xy holds x and y in turn; z, m and ids hold one value per point. An empty z, m or ids mostly
// means that the block is left out of the buffer. Tests fill the struct by position, in the order
// xy, z, m, ids.
struct Pts {
    std::vector<double> xy, z, m;
    std::vector<int32_t> ids;
};

// A point has no box or count: the type word is followed by the values in the order given, then by
// the id if there is one. In the type words used here 0x80000000 marks Z, 0x40000000 measures,
// 0x20000000 curves and 0x10000000 ids.
std::vector<uint8_t> pointBuf(uint32_t type, std::vector<double> v, const int32_t* id = nullptr) {
    Buf b;
    b.u(type);
    for (double x : v)
        b.d(x);
    if (id)
        b.i(*id);
    return b.b;
}

// The type word is at byte 0, the box at 4, the point count at 36 and the points start at 40.
// Tests that falsify the count write to byte 36.
std::vector<uint8_t> multipointBuf(uint32_t type, const Pts& p) {
    Buf b;
    b.u(type);
    b.box(p.xy);
    b.i(int32_t(p.xy.size() / 2));
    for (double v : p.xy)
        b.d(v);
    // Types 20 and 18 get their Z range even without values, as two zeros, because the type itself
    // promises the block. The same holds for measures below with types 28 and 18.
    if (!p.z.empty() || type == 20 || type == 18)
        b.range(p.z);
    if (!p.m.empty() || type == 28 || type == 18)
        b.range(p.m);
    for (int32_t id : p.ids)
        b.i(id);
    return b.b;
}

// The type word is at byte 0, the box at 4, the part count at 36, the point count at 40 and the
// part starts at 44. With one part the points begin at 48. Z, measures, ids and curves follow in
// that order. Part starts are written as given, so a test can pass starts that do not fit the
// points.
std::vector<uint8_t> multipartBuf(uint32_t type, const std::vector<int32_t>& parts, const Pts& p,
                                  const std::vector<uint8_t>& curves = {}) {
    Buf b;
    b.u(type);
    b.box(p.xy);
    b.i(int32_t(parts.size()));
    b.i(int32_t(p.xy.size() / 2));
    for (int32_t s : parts)
        b.i(s);
    for (double v : p.xy)
        b.d(v);
    if (!p.z.empty())
        b.range(p.z);
    if (!p.m.empty())
        b.range(p.m);
    for (int32_t id : p.ids)
        b.i(id);
    b.put(curves.data(), curves.size());
    return b.b;
}

// Clockwise square ring (exterior) and counter-clockwise one (hole).
std::vector<double> cwSquare(double x, double y, double s) {
    // Five points, the last repeating the first: cwSquare(0, 0, 10) runs (0,0), (0,10), (10,10),
    // (10,0), (0,0).
    return {x, y, x, y + s, x + s, y + s, x + s, y, x, y};
}
// The same points as cwSquare in exactly the reverse order. A test can therefore write down the
// expected ordinates of a ring that was turned round, without computing them.
std::vector<double> ccwSquare(double x, double y, double s) {
    return {x, y, x + s, y, x + s, y + s, x, y + s, x, y};
}
std::vector<double> cat(std::vector<double> a, const std::vector<double>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// Consecutive values for Z or measures, one per point: seq(5, 9) gives 9 to 13.
std::vector<double> seq(int n, double from) {
    std::vector<double> v;
    for (int k = 0; k < n; ++k)
        v.push_back(from + k);
    return v;
}

// Import of a record into a fresh buffer: status, bytes, type word.
struct Imported {
    int rc = 0;
    std::vector<uint8_t> bytes;
    // Starts at a value no shape here has, so a type that the import never set can be told from
    // type 0.
    int32_t type = -1;
};
// The second argument, 1, asks for curves described by a point on the arc; the arc test further
// down passes 0 to get the centre instead.
Imported importOf(sdoGEOMETRY* g) {
    Imported out;
    // No buffer and a capacity of 0 make the import allocate. The flag starts at -1 and must read
    // 0 afterwards, on refused records as well as on good ones.
    int32_t cap = 0, size = -1, flag = -1;
    uint8_t* buf = nullptr;
    out.rc = ImportFromSDOGeometry(g, 1, &cap, &buf, &size, &out.type, &flag);
    EXPECT_EQ(flag, 0);
    // Bytes are copied out on success alone; a refused or unimported record leaves them empty,
    // which the tests rely on.
    if (out.rc == 0 && size > 0)
        out.bytes.assign(buf, buf + size);
    // The buffer belongs to the caller and is released with free. If nothing was allocated the
    // pointer is still null, which free accepts.
    std::free(buf);
    return out;
}

// Lists offset, etype and interpretation of each element in one row, so that a whole element array
// compares with one literal. It goes by cElements, not by the vector's size, and so needs a count
// that fits the vector.
std::vector<int32_t> flatElements(const sdoGEOMETRY& g) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < g.cElements; ++i)
        for (int32_t v : {g.elements[size_t(i)].offset, g.elements[size_t(i)].etype,
                          g.elements[size_t(i)].interpretation})
            out.push_back(v);
    return out;
}

// Takes the first cOrdinates values, since the count and not the vector's size says how many
// belong to the shape.
std::vector<double> ords(const sdoGEOMETRY& g) {
    return std::vector<double>(g.ordinates.begin(), g.ordinates.begin() + g.cOrdinates);
}

// ---- Hand-made shapes: the record they make and their way back ----

TEST(SdoConvert, ShapesOfEveryKindAndDimensionMakeTheirRecordsAndComeBackByteForByte) {
    // An id has no place among the ordinates: the point with an id expects just {1, 2, 3} in the
    // record, and yet its buffer must come back whole, id included.
    const int32_t id7 = 7;
    const Pts zm3{{1, 2, 3, 4, 5, 6}, {10, 11, 12}, {20, 21, 22}, {}};
    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        uint32_t gtype;
        std::vector<int32_t> elements; // empty: not checked
        std::vector<double> ordinates; // empty: not checked
    };
    // Element offsets count ordinates from 1. The second of two lines starts at 5, after two
    // points of two values; a hole after a five-point ring starts at 11. Z and measures are woven
    // into each vertex, so points (1,2), (3,4) with Z 7, 8 give 1, 2, 7, 3, 4, 8. Rings change
    // direction on the way: clockwise exteriors are expected counter-clockwise with etype 1003,
    // and holes clockwise with 2003.
    const std::vector<Case> cases = {
        {"nil", pointBuf(0, {}), 2000, {}, {}},
        {"point", pointBuf(1, {1.5, -2.5}), 2001, {1, 1, 1}, {1.5, -2.5}},
        {"point z", pointBuf(9, {1, 2, 3}), 3001, {1, 1, 1}, {1, 2, 3}},
        {"point m", pointBuf(21, {1, 2, 4}), 3001, {1, 1, 1}, {1, 2, 4}},
        {"point zm", pointBuf(11, {1, 2, 3, 4}), 4001, {1, 1, 1}, {1, 2, 3, 4}},
        {"point z id", pointBuf(52u | 0x90000000u, {1, 2, 3}, &id7), 3001, {1, 1, 1}, {1, 2, 3}},
        {"multipoint",
         multipointBuf(8, {{1, 2, 3, 4, 5, 6}, {}, {}, {}}),
         2005,
         {1, 1, 3},
         {1, 2, 3, 4, 5, 6}},
        {"multipoint empty", multipointBuf(8, {}), 2005, {1, 1, 0}, {}},
        {"multipoint z",
         multipointBuf(20, {{1, 2, 3, 4}, {7, 8}, {}, {}}),
         3005,
         {1, 1, 2},
         {1, 2, 7, 3, 4, 8}},
        {"multipoint m",
         multipointBuf(28, {{1, 2, 3, 4}, {}, {7, 8}, {}}),
         3005,
         {1, 1, 2},
         {1, 2, 7, 3, 4, 8}},
        {"multipoint zm",
         multipointBuf(18, zm3),
         4005,
         {1, 1, 3},
         {1, 2, 10, 20, 3, 4, 11, 21, 5, 6, 12, 22}},
        {"multipoint m ids",
         multipointBuf(53u | 0x50000000u, {{1, 2, 3, 4}, {}, {7, 8}, {5, 6}}),
         3005,
         {1, 1, 2},
         {1, 2, 7, 3, 4, 8}},
        {"line",
         multipartBuf(3, {0}, {{0, 0, 1, 1, 2, 0}, {}, {}, {}}),
         2002,
         {1, 2, 1},
         {0, 0, 1, 1, 2, 0}},
        {"two lines",
         multipartBuf(3, {0, 2}, {{0, 0, 1, 1, 5, 5, 6, 7}, {}, {}, {}}),
         2006,
         {1, 2, 1, 5, 2, 1},
         {0, 0, 1, 1, 5, 5, 6, 7}},
        {"line z",
         multipartBuf(10, {0}, {{0, 0, 1, 1, 2, 0}, {5, 6, 7}, {}, {}}),
         3002,
         {1, 2, 1},
         {0, 0, 5, 1, 1, 6, 2, 0, 7}},
        {"line m",
         multipartBuf(23, {0}, {{0, 0, 1, 1}, {}, {3, 4}, {}}),
         3002,
         {1, 2, 1},
         {0, 0, 3, 1, 1, 4}},
        {"line zm",
         multipartBuf(13, {0}, zm3),
         4002,
         {1, 2, 1},
         {1, 2, 10, 20, 3, 4, 11, 21, 5, 6, 12, 22}},
        {"empty line", multipartBuf(3, {}, {}), 2006, {}, {}},
        {"square",
         multipartBuf(5, {0}, {cwSquare(0, 0, 10), {}, {}, {}}),
         2003,
         {1, 1003, 1},
         ccwSquare(0, 0, 10)},
        {"square and hole",
         multipartBuf(5, {0, 5}, {cat(cwSquare(0, 0, 10), ccwSquare(2, 2, 3)), {}, {}, {}}),
         2007,
         {1, 1003, 1, 11, 2003, 1},
         cat(ccwSquare(0, 0, 10), cwSquare(2, 2, 3))},
        {"two squares, one hole",
         multipartBuf(
             5, {0, 5, 10},
             {cat(cat(cwSquare(0, 0, 10), ccwSquare(2, 2, 3)), cwSquare(20, 0, 1)), {}, {}, {}}),
         2007,
         {1, 1003, 1, 11, 2003, 1, 21, 1003, 1},
         {}},
        {"square z",
         multipartBuf(19, {0}, {cwSquare(0, 0, 1), seq(5, 1), {}, {}}),
         3003,
         {1, 1003, 1},
         {}},
        {"square m",
         multipartBuf(25, {0}, {cwSquare(0, 0, 1), {}, seq(5, 1), {}}),
         3003,
         {1, 1003, 1},
         {}},
        {"square zm",
         multipartBuf(15, {0}, {cwSquare(0, 0, 1), seq(5, 1), seq(5, 9), {}}),
         4003,
         {1, 1003, 1},
         {}},
        {"huge square",
         multipartBuf(5, {0}, {cwSquare(-4e15, -4e15, 8e15), {}, {}, {}}),
         2003,
         {1, 1003, 1},
         ccwSquare(-4e15, -4e15, 8e15)},
        {"vast square",
         multipartBuf(5, {0}, {cwSquare(-1e150, -1e150, 2e150), {}, {}, {}}),
         2003,
         {1, 1003, 1},
         {}},
        {"sliver ring", multipartBuf(5, {0}, {{0, 0, 1, 1, 0, 0}, {}, {}, {}}), 2003, {}, {}},
        {"ring of one point",
         multipartBuf(5, {0}, {{1, 1}, {}, {}, {}}),
         2003,
         {1, 2003, 1},
         {1, 1}},
        {"empty polygon", multipartBuf(5, {}, {}), 2007, {}, {}},
        {"empty part between two",
         multipartBuf(3, {0, 2, 2}, {{0, 0, 1, 1, 5, 5, 6, 7}, {}, {}, {}}),
         2006,
         {1, 2, 1, 5, 2, 1, 5, 2, 1},
         {0, 0, 1, 1, 5, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t tw = 0;
        // The type word is the first four bytes of a shape buffer.
        std::memcpy(&tw, c.buffer.data(), 4);
        // The wanted dimensions are read off the type, so that the export neither drops nor adds
        // one and the way back can be compared byte for byte. The high bits serve the general
        // types such as 52 and 53; the older types have to be listed.
        const bool z = (tw & 0x80000000u) || tw == 9 || tw == 11 || tw == 18 || tw == 20 ||
                       tw == 10 || tw == 13 || tw == 15 || tw == 19;
        const bool m = (tw & 0x40000000u) || tw == 11 || tw == 21 || tw == 18 || tw == 28 ||
                       tw == 13 || tw == 15 || tw == 23 || tw == 25;
        // The rectangle argument just before the status is 0 in this call, so the 99 must survive
        // it.
        int status = 99;
        sdoGEOMETRY_Ptr g =
            ExportToSDOGeometry(0, c.buffer.data(), int32_t(c.buffer.size()), z, m, 0, &status);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(status, 99) << "written by the rectangle step only";
        EXPECT_EQ(g->gtype, c.gtype);
        EXPECT_EQ(g->srid, 0);
        // The thousands of the gtype are the values per vertex. For 3005 with two points that is 6
        // ordinates, a whole number of threes.
        EXPECT_EQ(g->cOrdinates % int32_t(g->gtype / 1000), 0);
        if (!c.elements.empty()) {
            EXPECT_EQ(flatElements(*g), c.elements);
        }
        if (!c.ordinates.empty()) {
            EXPECT_EQ(ords(*g), c.ordinates);
        }
        // The record is checked before this call because the import receives it through a
        // non-const pointer.
        const Imported back = importOf(g.get());
        ASSERT_EQ(back.rc, 0);
        // Equality of the bytes also covers the box and the Z and measure ranges, which the import
        // has to work out as the builders above do.
        EXPECT_EQ(back.bytes, c.buffer);
        EXPECT_EQ(uint32_t(back.type), tw);
    }
}

// A layer that keeps more dimensions than the shape: the missing values
// leave as 0 and come back as such.
TEST(SdoConvert, WantedDimensionsTheShapeLacksLeaveAsZero) {
    // wantZ and wantM are what the layer keeps, gtype and ordinates what the record should then
    // hold, and back the type word expected from the import.
    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        int wantZ, wantM;
        uint32_t gtype;
        std::vector<double> ordinates;
        uint32_t back;
    };
    // A vertex is x, y, then Z if kept, then the measure if kept. The line with measures 3 and 4
    // for a layer with both becomes 0, 0, 0, 3, 1, 1, 0, 4, the zero standing in the Z place. Z
    // alone and measures alone both give gtype 3001 for a point, yet must come back as 9 and 21,
    // so the gtype by itself does not tell them apart. A nil shape has no ordinates to fill and
    // comes back as type 0.
    const std::vector<Case> cases = {
        {"point for z", pointBuf(1, {1, 2}), 1, 0, 3001, {1, 2, 0}, 9},
        {"point for m", pointBuf(1, {1, 2}), 0, 1, 3001, {1, 2, 0}, 21},
        {"point for zm", pointBuf(1, {1, 2}), 1, 1, 4001, {1, 2, 0, 0}, 11},
        {"point z for zm", pointBuf(9, {1, 2, 3}), 1, 1, 4001, {1, 2, 3, 0}, 11},
        {"line for z",
         multipartBuf(3, {0}, {{0, 0, 1, 1}, {}, {}, {}}),
         1,
         0,
         3002,
         {0, 0, 0, 1, 1, 0},
         10},
        {"line m for zm",
         multipartBuf(23, {0}, {{0, 0, 1, 1}, {}, {3, 4}, {}}),
         1,
         1,
         4002,
         {0, 0, 0, 3, 1, 1, 0, 4},
         13},
        {"square for m",
         multipartBuf(5, {0}, {cwSquare(0, 0, 1), {}, {}, {}}),
         0,
         1,
         3003,
         {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0},
         25},
        {"nil for zm", pointBuf(0, {}), 1, 1, 4000, {}, 0},
        {"nil for m", pointBuf(0, {}), 0, 1, 3000, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdoGEOMETRY_Ptr g = ExportToSDOGeometry(0, c.buffer.data(), int32_t(c.buffer.size()),
                                                c.wantZ, c.wantM, 0, nullptr);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->gtype, c.gtype);
        EXPECT_EQ(ords(*g), c.ordinates);
        const Imported back = importOf(g.get());
        ASSERT_EQ(back.rc, 0);
        EXPECT_EQ(uint32_t(back.type), c.back);
    }
}

// ---- Records the database gives: rectangles, reuse, unsupported kinds ----

sdoGEOMETRY record(uint32_t gtype, std::vector<int32_t> elements, std::vector<double> ordinates) {
    // Builds a record from flat triplets of offset, etype and interpretation. Fields beyond the
    // gtype, the two arrays and their counts keep their defaults, so a test that needs hasZ, hasM,
    // ids or an SDO_POINT sets them afterwards.
    sdoGEOMETRY g;
    g.gtype = gtype;
    // The bound takes whole triplets and is false at once for an empty list: with six numbers k is
    // 0 and 3, and at 6 the loop stops. Leftover numbers are ignored.
    for (size_t k = 0; k + 2 < elements.size(); k += 3)
        g.elements.push_back(sdoTRIPLET_Construct(elements[k], elements[k + 1], elements[k + 2]));
    g.ordinates = std::move(ordinates);
    // The counts are stored apart from the vectors and merely start out equal; the tests of broken
    // records set them at odds.
    g.cElements = int32_t(g.elements.size());
    g.cOrdinates = int32_t(g.ordinates.size());
    return g;
}

TEST(SdoConvert, ARectangleImportsAsFiveClockwisePointsAndCollectionsAreNotImported) {
    // Interpretation 3 stores two corners. (1,2) and (5,7) become (1,2), (1,7), (5,7), (5,2),
    // (1,2), a closed ring of five points.
    sdoGEOMETRY rect = record(2003, {1, 1003, 3}, {1, 2, 5, 7});
    const Imported r = importOf(&rect);
    ASSERT_EQ(r.rc, 0);
    EXPECT_EQ(r.type, 5);
    EXPECT_EQ(r.bytes, multipartBuf(5, {0}, {{1, 2, 1, 7, 5, 7, 5, 2, 1, 2}, {}, {}, {}}));

    // A hole given as a rectangle, after a counter-clockwise exterior.
    sdoGEOMETRY holed =
        record(2003, {1, 1003, 1, 11, 2003, 3}, cat(ccwSquare(0, 0, 10), {2, 2, 4, 4}));
    // The exterior's five vertices fill ordinates 1 to 10, so the rectangle's corners start at 11.
    // In the shape the corners take five points, and the second part starts at point 5.
    const Imported h = importOf(&holed);
    ASSERT_EQ(h.rc, 0);
    EXPECT_EQ(h.bytes,
              multipartBuf(5, {0, 5},
                           {cat(cwSquare(0, 0, 10), {2, 2, 2, 4, 4, 4, 4, 2, 2, 2}), {}, {}, {}}));

    // A compound ring of straight sub-elements is one part.
    sdoGEOMETRY compound = record(2002, {1, 4, 2, 1, 2, 1, 3, 2, 1}, {0, 0, 1, 1, 2, 0});
    // The first triplet is a header saying that two sub-elements follow. The second of them starts
    // at ordinate 3, the vertex (1,1) that ends the first, so the shared vertex appears once and
    // the line has three points.
    const Imported cp = importOf(&compound);
    ASSERT_EQ(cp.rc, 0);
    EXPECT_EQ(cp.bytes, multipartBuf(3, {0}, {{0, 0, 1, 1, 2, 0}, {}, {}, {}}));

    // An SDO_POINT alone (no ordinates) on a layer with Z.
    sdoGEOMETRY pt = record(3001, {}, {});
    pt.point_x = 3;
    pt.point_y = 4;
    pt.point_z = 5;
    // Gtype 3001 fits a point with Z as well as one with a measure; this marks the third value as
    // Z, and the shape comes back as type 9.
    pt.hasZ = 1;
    EXPECT_EQ(importOf(&pt).bytes, pointBuf(9, {3, 4, 5}));

    // Measures kept beside two-dimensional ordinates.
    sdoGEOMETRY measured = record(2002, {1, 2, 1}, {0, 0, 1, 1});
    // The gtype stays 2002 and the ordinates two per vertex; the measures stand in their own
    // array, one per point, and turn the shape into type 23.
    measured.hasM = 1;
    measured.measures = {5, 6};
    EXPECT_EQ(importOf(&measured).bytes, multipartBuf(23, {0}, {{0, 0, 1, 1}, {}, {5, 6}, {}}));

    // An arc's curve record by its centre when the instance wants no point
    // on the arc.
    sdoGEOMETRY arc = record(2002, {1, 2, 2}, {0, 0, 1, 1, 2, 0});
    int32_t cap = 0, size = 0, type = 0;
    uint8_t* buf = nullptr;
    // The final argument, the flag, may be null. The three vertices are the arc's start, a point
    // on it and its end; the middle one goes into the curve and not among the shape's points.
    ASSERT_EQ(ImportFromSDOGeometry(&arc, 0, &cap, &buf, &size, &type, nullptr), 0);
    EXPECT_EQ(uint32_t(type), 50u | 0x20000000u);
    const std::vector<uint8_t> bytes(buf, buf + size);
    std::free(buf);
    // 44 bytes of header, 4 for one part start, 32 for two points, 4 for the curve count and 28
    // for one curve record make 112.
    ASSERT_EQ(bytes.size(), size_t(44 + 4 + 2 * 16 + 4 + 28)) << "the arc's ends and its curve";
    double centre[2];
    int32_t bits = 0;
    // The curve record begins at byte 84 with a start index and a segment type of four bytes each.
    // Its x and y follow at 92 and its bits at 108.
    std::memcpy(centre, &bytes[44 + 4 + 32 + 4 + 8], 16);
    std::memcpy(&bits, &bytes[44 + 4 + 32 + 4 + 24], 4);
    EXPECT_NEAR(centre[0], 1, 1e-12);
    EXPECT_NEAR(centre[1], 0, 1e-12);
    EXPECT_EQ(bits, 0x10) << "clockwise, less than a turn, by its centre";
    double ymax = 0;
    // The box starts at byte 4 with xmin, ymin, xmax, so ymax lies at 28. Both ends of the arc
    // have y = 0; the 1 can come only from the top of the arc.
    std::memcpy(&ymax, &bytes[28], 8);
    EXPECT_DOUBLE_EQ(ymax, 1) << "the box holds the arc";

    for (uint32_t gtype : {2004u, 3004u, 3304u, 2008u, 4004u, 5002u, 0u, 1002u}) {
        SCOPED_TRACE(gtype);
        sdoGEOMETRY g = record(gtype, {1, 2, 1}, {0, 0, 1, 1});
        // The 77 shows whether the type was written at all, and the -1 whether the size was.
        int32_t cap = 0, size = -1, type = 77;
        uint8_t* buf = nullptr;
        EXPECT_EQ(ImportFromSDOGeometry(&g, 0, &cap, &buf, &size, &type, nullptr), 0);
        EXPECT_EQ(size, 0);
        const bool collection = gtype == 2004 || gtype == 3004 || gtype == 3304;
        // Skipping a record counts as success with size 0. A collection leaves the caller's type
        // as it was, while the other gtypes listed here set it to 0.
        EXPECT_EQ(type, collection ? 77 : 0);
        std::free(buf);
    }
}

// The capacity goes in as the size of the caller's buffer and comes out as the size after the
// call. The pointer is passed by address so that the import can replace it.
TEST(SdoConvert, AnImportReusesABufferLargeEnoughAndGrowsASmallOne) {
    sdoGEOMETRY g = record(2002, {1, 2, 1}, {0, 0, 1, 1, 2, 2});
    int32_t cap = 4096, size = 0, type = 0, flag = 1;
    // The buffer comes from malloc because a buffer passed to the import may be grown and is
    // released with free afterwards.
    uint8_t* buf = static_cast<uint8_t*>(std::malloc(4096));
    uint8_t* const first = buf;
    ASSERT_EQ(ImportFromSDOGeometry(&g, 0, &cap, &buf, &size, &type, &flag), 0);
    EXPECT_EQ(buf, first);
    EXPECT_EQ(cap, 4096);
    // The header of 44, one part start of 4 and three points of 16 make 96 bytes.
    EXPECT_EQ(size, 44 + 4 + 3 * 16);
    int32_t small = 8;
    uint8_t* other = static_cast<uint8_t*>(std::malloc(8));
    ASSERT_EQ(ImportFromSDOGeometry(&g, 0, &small, &other, &size, &type, &flag), 0);
    // A buffer too small grows to just what the shape needs, here from 8 to 96.
    EXPECT_EQ(small, size);
    EXPECT_EQ(std::vector<uint8_t>(other, other + size), std::vector<uint8_t>(buf, buf + size));
    std::free(buf);
    std::free(other);
}

// ---- Refusals ----

// A stored value whose element information contradicts its ordinates is
// refused with -27, never read past (the sanitizers watch).
TEST(SdoConvert, BrokenRecordsAreRefusedWithoutAReadPastTheirArrays) {
    // A square with a hole: 20 ordinates, the second ring starting at 11. Each case gets a fresh
    // copy, so the damage of one does not reach the next.
    const auto valid = [] {
        return record(2007, {1, 1003, 1, 11, 2003, 1}, cat(ccwSquare(0, 0, 10), cwSquare(2, 2, 3)));
    };
    struct Case {
        const char* name;
        // Damages a sound record in place; counts and vectors can be changed separately.
        std::function<void(sdoGEOMETRY&)> breakIt;
    };
    // The cases lean on the 20 ordinates of two values per vertex. Offset 12 points at a y and
    // thus into the middle of a vertex, and offset 19 leaves one vertex, too few for a rectangle's
    // two corners or an arc's three points. A compound header that announces 5 sub-elements has a
    // single element after it.
    const std::vector<Case> cases = {
        {"offset 0", [](sdoGEOMETRY& g) { g.elements[0].offset = 0; }},
        {"negative offset", [](sdoGEOMETRY& g) { g.elements[1].offset = -5; }},
        {"offset past the ordinates", [](sdoGEOMETRY& g) { g.elements[1].offset = 99; }},
        {"offset inside a vertex", [](sdoGEOMETRY& g) { g.elements[1].offset = 12; }},
        {"offsets going back",
         [](sdoGEOMETRY& g) { g.elements[0].offset = 11, g.elements[1].offset = 1; }},
        {"more ordinates counted than held", [](sdoGEOMETRY& g) { g.cOrdinates += 2; }},
        {"more elements counted than held", [](sdoGEOMETRY& g) { g.cElements = 3; }},
        {"negative element count", [](sdoGEOMETRY& g) { g.cElements = -1; }},
        {"half a vertex", [](sdoGEOMETRY& g) { g.ordinates.push_back(1), g.cOrdinates += 1; }},
        {"compound with more sub-elements than follow",
         [](sdoGEOMETRY& g) { g.elements[0].etype = 1005, g.elements[0].interpretation = 5; }},
        {"compound sub-element of no kind",
         [](sdoGEOMETRY& g) {
             // The header now announces one sub-element and the second element takes that place,
             // but its interpretation 7 names neither straight segments nor arcs.
             g.elements[0].etype = 1005, g.elements[0].interpretation = 1;
             g.elements[1].etype = 2, g.elements[1].interpretation = 7;
         }},
        {"rectangle of one vertex",
         [](sdoGEOMETRY& g) { g.elements[1].interpretation = 3, g.elements[1].offset = 19; }},
        {"arcs of one vertex",
         [](sdoGEOMETRY& g) { g.elements[1].interpretation = 2, g.elements[1].offset = 19; }},
        {"arcs of an even vertex count",
         [](sdoGEOMETRY& g) {
             // Offset 13 leaves 12 ordinates, six vertices, to the first element and 8, four
             // vertices, to the second. Arcs share their end points, so a chain of them needs 3,
             // 5, 7 and so on.
             g.elements[1].interpretation = 2, g.elements[1].offset = 13;
             g.elements[0].interpretation = 2;
         }},
        {"compound arc sub-element of two vertices at the end",
         [](sdoGEOMETRY& g) {
             // The last sub-element has no follower to lend it an end point: from offset 17 it
             // holds ordinates 17 to 20, two vertices where an arc needs three.
             g.elements[0].etype = 1005, g.elements[0].interpretation = 1;
             g.elements[1].etype = 2, g.elements[1].interpretation = 2, g.elements[1].offset = 17;
         }},
        {"five dimensions", [](sdoGEOMETRY& g) { g.gtype = 5007; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sdoGEOMETRY g = valid();
        c.breakIt(g);
        // Asks the vectors to give up spare capacity. Slack behind the last element could
        // otherwise hide a read past the end from the sanitizers.
        g.ordinates.shrink_to_fit();
        g.elements.shrink_to_fit();
        const Imported r = importOf(&g);
        // Five dimensions make the gtype unknown, not the record contradictory, so this case ends
        // as success without bytes.
        if (g.gtype == 5007) {
            EXPECT_EQ(r.rc, 0);
            EXPECT_TRUE(r.bytes.empty()) << "an unknown gtype is not imported";
        } else {
            EXPECT_EQ(r.rc, SDO_INVALID_SHAPE);
        }
    }
    // A ring refused late leaves the rings before it as they were.
    sdoGEOMETRY late = valid();
    // The second ring claims four sub-elements and none follow, while the first ring is sound. If
    // rings were turned as they were checked, the first would already be reversed when the second
    // is refused.
    late.elements[1].etype = 2005, late.elements[1].interpretation = 4;
    const std::vector<double> before = late.ordinates;
    EXPECT_EQ(sdoGEOMETRY_ReverseOrientation(&late), SDO_INVALID_SHAPE);
    EXPECT_EQ(late.ordinates, before);

    // Points and multipoints: too few values, ids missing.
    sdoGEOMETRY pt = record(2001, {1, 1, 1}, {1});
    // One value cannot fill a two-dimensional point.
    EXPECT_EQ(importOf(&pt).rc, SDO_INVALID_SHAPE);
    sdoGEOMETRY mp = record(2005, {1, 1, 2}, {1, 2, 3, 4});
    // Two points with a single id: the ids must cover the points before one is read for each of
    // them.
    mp.hasIDs = 1;
    mp.ids = {9};
    EXPECT_EQ(importOf(&mp).rc, SDO_INVALID_SHAPE);
    EXPECT_EQ(importOf(nullptr).rc, SDO_INVALID_SHAPE);
}

// Every cut of a buffer, and buffers whose counts lie, export nothing.
TEST(SdoConvert, BuffersThatAreNotWholeOrNotShapesExportNothing) {
    const int32_t id = 3;
    // One buffer of each layout: a plain point, a point with an id, a multipoint with Z, measures
    // and ids, and a two-part polygon with Z and measures. Cuts therefore fall in each kind of
    // block.
    const std::vector<std::vector<uint8_t>> whole = {
        pointBuf(11, {1, 2, 3, 4}), pointBuf(52u | 0x10000000u, {1, 2}, &id),
        multipointBuf(53u | 0xd0000000u, {{1, 2, 3, 4}, {5, 6}, {7, 8}, {1, 2}}),
        multipartBuf(15, {0, 5},
                     {cat(cwSquare(0, 0, 10), ccwSquare(2, 2, 3)), seq(10, 0), seq(10, 5), {}})};
    for (const auto& b : whole)
        for (size_t len = 0; len < b.size(); ++len) {
            // The length runs from 0 to one byte short of the whole, so even the type word is cut.
            SCOPED_TRACE(len);
            EXPECT_EQ(ExportToSDOGeometry(0, b.data(), int32_t(len), 1, 1, 0, nullptr), nullptr);
        }
    // Writes a sound one-ring buffer and then overwrites the part count at byte 36 and the point
    // count at 40. The starts are written as given and decide how many bytes the part table really
    // has.
    const auto lying = [](int32_t parts, int32_t points, std::vector<int32_t> starts) {
        std::vector<uint8_t> b = multipartBuf(5, starts, {cwSquare(0, 0, 1), {}, {}, {}});
        std::memcpy(&b[36], &parts, 4);
        std::memcpy(&b[40], &points, 4);
        return b;
    };
    // Counts near the top of 32 bits overflow once multiplied by 4 or 16 in that width. Starts {3,
    // 1} go backwards, and start 6 lies beyond the five points. The last three buffers have type
    // words that the export does not take.
    const std::vector<std::vector<uint8_t>> bad = {
        lying(0x7fffffff, 5, {0}), lying(1, 0x7fffffff, {0}), lying(-1, 5, {0}),
        lying(1, -5, {0}),         lying(2, 5, {3, 1}),       lying(1, 5, {6}),
        pointBuf(31, {1, 2}),      pointBuf(54, {1, 2}),      pointBuf(0xff, {1, 2})};
    for (const auto& b : bad)
        EXPECT_EQ(ExportToSDOGeometry(0, b.data(), int32_t(b.size()), 0, 0, 0, nullptr), nullptr);
    EXPECT_EQ(ExportToSDOGeometry(0, nullptr, 100, 0, 0, 0, nullptr), nullptr);
    // The multipoint's count lies.
    std::vector<uint8_t> mp = multipointBuf(8, {{1, 2, 3, 4}, {}, {}, {}});
    // Times 16 bytes a point this is 2 to the power 34, which is 0 in 32 bits. A size check done
    // in that width would let the count pass.
    const int32_t many = 0x40000000;
    std::memcpy(&mp[36], &many, 4);
    EXPECT_EQ(ExportToSDOGeometry(0, mp.data(), int32_t(mp.size()), 0, 0, 0, nullptr), nullptr);
}

// ---- Curves ----

std::vector<uint8_t> curveList(std::vector<std::vector<double>> recs, int32_t segment = 1) {
    // Each record is given as {start index, x, y, bits} and takes 28 bytes, with the segment type
    // between start and x. Segment type 1 is the circular arc. Bit 0x80 says that x, y is a point
    // on the arc; without it the tests here use x, y as the centre.
    Buf b;
    b.i(int32_t(recs.size()));
    for (const auto& r : recs) {
        b.i(int32_t(r[0]));
        b.i(segment);
        b.d(r[1]);
        b.d(r[2]);
        b.i(int32_t(r[3]));
    }
    return b.b;
}

TEST(SdoConvert, CurvesFlatWithinToleranceLeaveStraightAndExportabilityFollowsSegmentTypes) {
    const uint32_t curvedLine = 50u | 0x20000000u;
    const Pts pts{{0, 0, 2, 0, 4, 0}, {}, {}, {}};
    // A point on the arc that lies on the chord: no arc at all.
    const std::vector<uint8_t> flat =
        multipartBuf(curvedLine, {0}, pts, curveList({{0, 1, 0, 0x80}}));
    sdoGEOMETRY_Ptr g =
        ExportToSDOGeometry(1e-9, flat.data(), int32_t(flat.size()), 0, 0, 0, nullptr);
    ASSERT_NE(g, nullptr);
    // The point (1,0) lies on the chord from (0,0) to (2,0), so the deviation is below the
    // tolerance of 1e-9. The line stays a plain element and the point is not added to its
    // vertices.
    EXPECT_EQ(g->gtype, 2002u);
    EXPECT_EQ(flatElements(*g), (std::vector<int32_t>{1, 2, 1}));
    EXPECT_EQ(ords(*g), pts.xy);

    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        // answer is the return value, notExportable what the call writes through its last
        // argument; in the cases below one is the opposite of the other.
        int answer, notExportable;
    };
    const std::vector<Case> cases = {
        {"no shape", pointBuf(uint32_t(-999999), {}), 0, 1},
        {"a point", pointBuf(1, {1, 2}), 1, 0},
        {"no curves", multipartBuf(3, {0}, pts), 1, 0},
        {"circular arcs", multipartBuf(curvedLine, {0}, pts, curveList({{0, 1, 1, 0x80}})), 1, 0},
        {"another segment kind", multipartBuf(curvedLine, {0}, pts, curveList({{0, 1, 1, 0}}, 4)),
         0, 1},
        {"a curve list cut short",
         [&] {
             // Ten bytes less leave 18 of the single 28-byte record, while the count before it
             // still says one curve.
             std::vector<uint8_t> b = multipartBuf(curvedLine, {0}, pts, curveList({{0, 1, 1, 0}}));
             b.resize(b.size() - 10);
             return b;
         }(),
         0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neither 0 nor 1, so an output that was not written shows.
        int notExportable = 9;
        EXPECT_EQ(CanExportToSDOGeometry(c.buffer.data(), int32_t(c.buffer.size()), &notExportable),
                  c.answer);
        EXPECT_EQ(notExportable, c.notExportable);
    }
}

// A curved shape's parts as the import gives them: points, part starts,
// and per curve its start index and the point on the arc.
struct CurvedShape {
    // Coordinates are pairs in the order of the buffer, and parts are start indexes into the
    // points. Start indexes of curves are kept as doubles so that they can share one vector with x
    // and y.
    std::vector<double> xy;
    std::vector<int32_t> parts;
    std::vector<double> curves; // start, x, y per curve
};
// Expects a whole two-dimensional curved shape, without Z, measures or ids, as the offsets are
// computed from its counts. With one part and five points the points start at byte 48, the curve
// count is at 128 and the first record at 132.
CurvedShape readCurved(const std::vector<uint8_t>& b) {
    CurvedShape out;
    int32_t parts = 0, points = 0, count = 0;
    std::memcpy(&parts, &b[36], 4);
    std::memcpy(&points, &b[40], 4);
    out.parts.resize(size_t(parts));
    std::memcpy(out.parts.data(), &b[44], 4 * size_t(parts));
    out.xy.resize(2 * size_t(points));
    const size_t pts = 44 + 4 * size_t(parts);
    std::memcpy(out.xy.data(), &b[pts], 16 * size_t(points));
    const size_t list = pts + 16 * size_t(points);
    std::memcpy(&count, &b[list], 4);
    // EXPECT is used here because a fatal ASSERT can stand only in a function that returns void.
    EXPECT_EQ(b.size(), list + 4 + 28 * size_t(count));
    for (int32_t c = 0; c < count; ++c) {
        int32_t start = 0, segment = 0, bits = 0;
        double x = 0, y = 0;
        const uint8_t* r = &b[list + 4 + 28 * size_t(c)];
        std::memcpy(&start, r, 4);
        std::memcpy(&segment, r + 4, 4);
        std::memcpy(&x, r + 8, 8);
        std::memcpy(&y, r + 16, 8);
        std::memcpy(&bits, r + 24, 4);
        EXPECT_EQ(segment, 1);
        EXPECT_EQ(bits & 0x80, 0x80) << "a point on the arc";
        out.curves.insert(out.curves.end(), {double(start), x, y});
    }
    return out;
}

void expectNear(const std::vector<double>& got, const std::vector<double>& want) {
    // Must be fatal, since the loop indexes want by the size of got. It ends this helper; the
    // calling test goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_NEAR(got[k], want[k], 1e-9) << k;
}

// Arcs leave as compound elements with the points on them, and a record's
// arcs come back as curves through the same points.
TEST(SdoConvert, ArcsLeaveAsCompoundElementsAndComeBackAsCurves) {
    const uint32_t line = 50u | 0x20000000u, area = 51u | 0x20000000u;
    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        uint32_t gtype;
        std::vector<int32_t> elements;
        std::vector<double> ordinates;
    };
    // A curve with start 1 bends the segment from point 1 to point 2. In the first case (3,1) is
    // inserted between (2,0) and (4,0), and the arc sub-element starts at ordinate 3, sharing
    // (2,0) with the straight one. Two arcs in a row make one sub-element of five vertices. The
    // ring is turned, so its arc from (0,2) to (2,2) runs backwards and starts at vertex index 2,
    // which is ordinate 5.
    const std::vector<Case> cases = {
        {"an arc after a straight segment",
         multipartBuf(line, {0}, {{0, 0, 2, 0, 4, 0}, {}, {}, {}}, curveList({{1, 3, 1, 0x80}})),
         2002,
         {1, 4, 2, 1, 2, 1, 3, 2, 2},
         {0, 0, 2, 0, 3, 1, 4, 0}},
        {"two arcs in a row",
         multipartBuf(line, {0}, {{0, 0, 2, 0, 4, 0}, {}, {}, {}},
                      curveList({{0, 1, 1, 0x80}, {1, 3, -1, 0x80}})),
         2002,
         {1, 4, 1, 1, 2, 2},
         {0, 0, 1, 1, 2, 0, 3, -1, 4, 0}},
        {"a ring with an arc bulging out",
         multipartBuf(area, {0}, {cwSquare(0, 0, 2), {}, {}, {}}, curveList({{1, 1, 3, 0x80}})),
         2003,
         {1, 1005, 3, 1, 2, 1, 5, 2, 2, 9, 2, 1},
         {0, 0, 2, 0, 2, 2, 1, 3, 0, 2, 0, 0}},
        {"a curved line and a straight one",
         multipartBuf(line, {0, 3}, {{0, 0, 2, 0, 4, 0, 9, 9, 8, 8}, {}, {}, {}},
                      curveList({{1, 3, 1, 0x80}})),
         2006,
         {1, 4, 2, 1, 2, 1, 3, 2, 2, 9, 2, 1},
         {0, 0, 2, 0, 3, 1, 4, 0, 9, 9, 8, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The last argument may be null when the reason is not wanted.
        ASSERT_EQ(CanExportToSDOGeometry(c.buffer.data(), int32_t(c.buffer.size()), nullptr), 1);
        sdoGEOMETRY_Ptr g =
            ExportToSDOGeometry(1e-9, c.buffer.data(), int32_t(c.buffer.size()), 0, 0, 0, nullptr);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->gtype, c.gtype);
        EXPECT_EQ(flatElements(*g), c.elements);
        expectNear(ords(*g), c.ordinates);
        // For these records the polygon reports its orientation as not known, while the lines
        // report 1.
        EXPECT_EQ(sdoGEOMETRY_OrientationKnown(g.get()), c.gtype % 10 == 3 ? 0 : 1);

        const Imported back = importOf(g.get());
        ASSERT_EQ(back.rc, 0);
        EXPECT_EQ(uint32_t(back.type), c.gtype % 10 == 3 ? area : line);
        const CurvedShape want = readCurved(c.buffer), got = readCurved(back.bytes);
        EXPECT_EQ(got.parts, want.parts);
        // The shape's own points must return exactly; the points on the arcs are compared with a
        // tolerance.
        EXPECT_EQ(got.xy, want.xy);
        expectNear(got.curves, want.curves);
    }

    // Curve records off the shape's points bend nothing (the last start
    // index of all once overflowed the segment test).
    for (double start : {2147483647.0, 4.0, -1.0}) {
        // The ring has points 0 to 4, so no segment starts at 4, its closing point, and -1 lies
        // before the first. Adding 1 to 2147483647 does not fit 32 bits.
        SCOPED_TRACE(start);
        const std::vector<uint8_t> off = multipartBuf(area, {0}, {cwSquare(0, 0, 2), {}, {}, {}},
                                                      curveList({{start, 1, 3, 0x80}}));
        sdoGEOMETRY_Ptr plain =
            ExportToSDOGeometry(1e-9, off.data(), int32_t(off.size()), 0, 0, 0, nullptr);
        ASSERT_NE(plain, nullptr);
        EXPECT_EQ(flatElements(*plain), (std::vector<int32_t>{1, 1003, 1}));
        EXPECT_EQ(ords(*plain), ccwSquare(0, 0, 2));
    }

    // A closed arc: the circle through its start with the given centre
    // leaves with its quarter points.
    const std::vector<uint8_t> circle =
        multipartBuf(area, {0}, {{0, 0, 0, 0}, {}, {}, {}}, curveList({{0, 1, 0, 0}}));
    sdoGEOMETRY_Ptr g =
        ExportToSDOGeometry(1e-9, circle.data(), int32_t(circle.size()), 0, 0, 0, nullptr);
    ASSERT_NE(g, nullptr);
    // One header and one arc sub-element. The five vertices that follow are the start, the quarter
    // points and the start again, ten ordinates in all.
    ASSERT_EQ(g->cElements, 2);
    EXPECT_EQ(g->elements[1].interpretation, 2);
    const std::vector<double> o = ords(*g);
    ASSERT_EQ(o.size(), 10u);
    // The centre is (1,0) and the start (0,0), so each vertex must lie at distance 1 from (1,0).
    for (size_t k = 0; k < o.size(); k += 2)
        EXPECT_NEAR(std::hypot(o[k] - 1, o[k + 1]), 1, 1e-9) << k;
    // The third vertex is opposite the start, at (2,0), whichever way the circle runs.
    EXPECT_NEAR(o[4], 2, 1e-9) << "halfway round";
    EXPECT_NEAR(o[5], 0, 1e-9);
}

// ---- Search windows ----

TEST(SdoConvert, SearchWindowsBecomeRectanglesClampedToTheGeodeticExtent) {
    struct Case {
        double x1, y1, x2, y2;
        int status;
        std::vector<double> clamped;
    };
    // A lower bound is pulled up to -180 or -90 and an upper bound down to 180 or 90, each on its
    // own. The window from 170 to 190 is cut to 180 with status 0. From 181 to 190 only the upper
    // bound moves, which leaves 181 above 180 and gives the outside status. A window that begins
    // right at 180 counts as outside too.
    const std::vector<Case> cases = {
        {1, 2, 3, 4, 0, {1, 2, 3, 4}},
        {-200, -100, 200, 100, 0, {-180, -90, 180, 90}},
        {181, 10, 190, 20, SDO_OUTSIDE_GEODETIC, {181, 10, 180, 20}},
        {180, 10, 190, 20, SDO_OUTSIDE_GEODETIC, {180, 10, 180, 20}},
        {-190, 10, -181, 20, SDO_OUTSIDE_GEODETIC, {-180, 10, -181, 20}},
        {10, 91, 20, 95, SDO_OUTSIDE_GEODETIC, {10, 91, 20, 90}},
        {10, -99, 20, -91, SDO_OUTSIDE_GEODETIC, {10, -90, 20, -91}},
        {170, 10, 190, 20, 0, {170, 10, 180, 20}},
    };
    for (const Case& c : cases)
        for (int wantZ : {0, 1}) {
            SCOPED_TRACE(std::to_string(c.x1) + " " + std::to_string(c.y1) + " z " +
                         std::to_string(wantZ));
            // Width and height are added back to the first corner to build the ring; with these
            // whole numbers the sums are exact.
            const double w = c.x2 - c.x1, h = c.y2 - c.y1;
            const std::vector<uint8_t> b = multipartBuf(
                5, {0},
                {{c.x1, c.y1, c.x1, c.y1 + h, c.x1 + w, c.y1 + h, c.x1 + w, c.y1, c.x1, c.y1},
                 {},
                 {},
                 {}});
            // With the rectangle argument at 1 the status must be written, also when it is 0; a 99
            // left over would fail.
            int status = 99;
            sdoGEOMETRY_Ptr g =
                ExportToSDOGeometry(0, b.data(), int32_t(b.size()), wantZ, 0, 1, &status);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(flatElements(*g), (std::vector<int32_t>{1, 1003, 3}));
            std::vector<double> want = c.clamped;
            // On a layer with Z each of the two corners gets a zero as its third value.
            if (wantZ)
                want = {want[0], want[1], 0, want[2], want[3], 0};
            EXPECT_EQ(ords(*g), want);
        }
}

TEST(SdoConvert, RecordsPrintAsTextWithinTheirBound) {
    sdoGEOMETRY g = record(2001, {1, 1, 1}, {1, 2});
    // The call returns an owner of the text that lives to the end of the statement, long enough
    // for the comparison. Further down the text is copied into a string before it is searched.
    EXPECT_STREQ(sdoGEOMETRY_AsText(&g).get(),
                 "GTYPE: sdoPOINT_2D, cElements: 1, cOrdinates: 2\n"
                 "ELEMENTS (offset, etype, interpretation):\n\t(1, sdoPOINT, 1)\n"
                 "ORDINATES\n1: (1.000000, 2.000000)\n");
    // Both the gtype and the etype are unknown; the text names them as unrecognized instead of
    // failing.
    sdoGEOMETRY odd = record(4304, {1, 77, 1}, {1, 2, 3, 4});
    const std::string t = sdoGEOMETRY_AsText(&odd).get();
    EXPECT_NE(t.find("unrecognized gtype"), std::string::npos);
    EXPECT_NE(t.find("(1, unrecognized etype, 1)"), std::string::npos);
    EXPECT_STREQ(GTYPE_AsText(4407), "sdoMULTIPOLYGON_4D_dltt_4M");
    EXPECT_STREQ(GTYPE_AsText(3304), "sdoCOLLECTION_3D_dltt");
    EXPECT_STREQ(GTYPE_AsText(4004), "unrecognized gtype");
    // Values far wider than the room the bound gives each one.
    sdoGEOMETRY wide = record(2002, {1, 2, 1}, std::vector<double>(40, -1e300));
    // With six decimals, as printed above, one such value takes 309 characters, so 40 of them need
    // over 12,000.
    const std::string w = sdoGEOMETRY_AsText(&wide).get();
    // The limit comes to 3325 characters, and the dots checked next show that the text was cut.
    EXPECT_LT(w.size(), size_t(25 + 40 * 80 + 100));
    EXPECT_EQ(w.substr(w.size() - 3), "...");
}

// ---- Real shapes, and PostGIS reading the records ----

// The ring's area, positive when clockwise.
double shoelace(const std::vector<SG_POINT>& p, size_t from, size_t to) {
    // Adds twice the trapezoid under each segment and halves the sum. The clockwise unit square
    // gives 0, 2, 0, 0 and so an area of 1; the same ring reversed gives -1. The ring must be
    // closed, and "to" is one past its last point.
    double a = 0;
    for (size_t k = from; k + 1 < to; ++k)
        a += (p[k + 1].x - p[k].x) * (p[k + 1].y + p[k].y);
    return a / 2;
}

// The geometry that the record describes, as well-known text: each
// exterior ring starts a polygon, interior rings join the last one.
std::string wktOf(const sdoGEOMETRY& g) {
    // The values per vertex, used as the step through the ordinates. Just the first two of each
    // vertex go into the text.
    const int dims = int(g.gtype / 1000);
    const bool polygon = g.gtype % 100 == 3 || g.gtype % 100 == 7;
    const auto ring = [&](int32_t i) {
        // Offsets count from 1 and vector indexes from 0. An element ends where the next one
        // starts, or at cOrdinates for the last. This suits plain elements, not compound ones,
        // whose sub-elements share vertices.
        const int32_t from = g.elements[size_t(i)].offset - 1;
        const int32_t to =
            i + 1 < g.cElements ? g.elements[size_t(i) + 1].offset - 1 : g.cOrdinates;
        std::string s = "(";
        char num[64];
        // Seventeen significant digits bring a double back unchanged. A number takes at most 24
        // characters, so two of them with separators and the final zero fit into 64.
        for (int32_t k = from; k < to; k += dims) {
            std::snprintf(num, sizeof num, "%s%.17g %.17g", k == from ? "" : ",",
                          g.ordinates[size_t(k)], g.ordinates[size_t(k) + 1]);
            s += num;
        }
        return s + ")";
    };
    std::string out;
    if (!polygon) {
        // The multi form is used for a single line as well, so one parser path serves any number
        // of parts.
        out = "MULTILINESTRING(";
        for (int32_t i = 0; i < g.cElements; ++i)
            out += (i ? "," : "") + ring(i);
        return out + ")";
    }
    out = "MULTIPOLYGON(";
    for (int32_t i = 0; i < g.cElements; ++i) {
        // An exterior closes the polygon before it and opens a new one. Exterior, hole, exterior
        // gives ((r0,r1),(r2)). The first element opens a polygon whatever its etype, or the text
        // would lack a parenthesis.
        const bool exterior = g.elements[size_t(i)].etype == SDO_ETYPE_POLYGON_EXTERIOR;
        if (exterior || i == 0)
            out += i ? "),(" : "(";
        else
            out += ",";
        out += ring(i);
    }
    return out + "))";
}

using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

TEST(SdoConvert, CountriesAndStreetsComeBackPointForPointAndPostgisReadsTheRecordsAsTheShapes) {
    ORA_NEED_PG();
    const oratest::PgTestDb& db = oratest::PgTestDb::get();
    const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(
        oratest::PgTestDb::admin(db.host, db.database.c_str()), &PQfinish);
    PGconn* pg = conn.get();
    ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
    // Drops server notices, such as the one PostgreSQL sends when the extension already exists.
    PQsetNoticeProcessor(
        pg, [](void*, const char*) {}, nullptr);
    const Result ext(PQexec(pg, "CREATE EXTENSION IF NOT EXISTS postgis"), &PQclear);
    ASSERT_EQ(PQresultStatus(ext.get()), PGRES_COMMAND_OK) << PQerrorMessage(pg);

    const std::string countries =
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp");
    const std::string streets =
        std::string(ZELORA_TEST_FIXTURES) + "/streets/tl_2024_30059_addrfeat.shp";
    for (const std::string& file : {countries, streets}) {
        SCOPED_TRACE(file);
        const std::vector<shptest::Shape> shapes = shptest::readShapes(file);
        // Guards against a file that yields few shapes or none, with which the loops below would
        // pass without testing much.
        ASSERT_GT(shapes.size(), 100u);
        // The geometries travel as one PostgreSQL array literal. Each is put in double quotes,
        // since its commas would otherwise split it into several elements.
        std::string array = "{";
        // The expected figures come from the shape's own points and not from the exported record,
        // so that an error in the export cannot confirm itself.
        struct Want {
            double area = 0, length = 0;
            int parts = 0, points = 0;
        };
        std::vector<Want> wants;
        int holes = 0, multi = 0;
        for (size_t s = 0; s < shapes.size(); ++s) {
            const shptest::Shape& shape = shapes[s];
            sdoGEOMETRY_Ptr g = ExportToSDOGeometry(0, shape.record.data(),
                                                    int32_t(shape.record.size()), 0, 0, 0, nullptr);
            ASSERT_NE(g, nullptr) << s;
            array += (s ? ",\"" : "\"") + wktOf(*g) + "\"";
            Want w;
            w.points = int(shape.points.size());
            for (size_t p = 0; p < shape.parts.size(); ++p) {
                const size_t from = size_t(shape.parts[p]);
                const size_t to =
                    p + 1 < shape.parts.size() ? size_t(shape.parts[p + 1]) : shape.points.size();
                const double a = shoelace(shape.points, from, to);
                if (shape.type == 5) {
                    // Clockwise exteriors add and counter-clockwise holes subtract: a square of
                    // side 10 with a hole of side 3 gives 100 - 9 = 91.
                    w.area += a; // holes count against
                    // Exteriors alone count as parts, to match the number of polygons that PostGIS
                    // reports.
                    if (a > 0)
                        ++w.parts;
                    else
                        ++holes;
                } else {
                    ++w.parts;
                    for (size_t k = from; k + 1 < to; ++k)
                        w.length += std::hypot(shape.points[k + 1].x - shape.points[k].x,
                                               shape.points[k + 1].y - shape.points[k].y);
                }
            }
            // Counts the shapes with more than one part, the comparison adding 0 or 1.
            multi += w.parts > 1;
            wants.push_back(w);

            const Imported back = importOf(g.get());
            ASSERT_EQ(back.rc, 0);
            EXPECT_EQ(back.bytes, shape.record) << "shape " << s;

            // For a layer with Z and measures: the same points, zeros beside.
            sdoGEOMETRY_Ptr g4 = ExportToSDOGeometry(
                0, shape.record.data(), int32_t(shape.record.size()), 1, 1, 0, nullptr);
            ASSERT_NE(g4, nullptr);
            // Two more dimensions change the thousands digit: 2003 becomes 4003.
            EXPECT_EQ(g4->gtype, g->gtype + 2000);
            const Imported back4 = importOf(g4.get());
            ASSERT_EQ(back4.rc, 0);
            EXPECT_EQ(back4.type, shape.type == 5 ? 15 : 13);
            // Z and measures each add a range of 16 bytes and 8 bytes per point. A shape of five
            // points grows by 2 * (16 + 40) = 112.
            ASSERT_EQ(back4.bytes.size(), shape.record.size() + 2 * (16 + 8 * shape.points.size()));
            // The type word differs, so the comparison starts at byte 4. The new blocks come after
            // the points, which leaves the original bytes as an unchanged run in front of them.
            EXPECT_TRUE(
                std::equal(shape.record.begin() + 4, shape.record.end(), back4.bytes.begin() + 4))
                << "shape " << s;
        }
        array += "}";
        // Makes sure that the countries really exercised shapes of several polygons and shapes
        // with holes; the streets are lines and have neither rings nor holes.
        if (file == countries) {
            EXPECT_GT(multi, 0);
            EXPECT_GT(holes, 0);
        }

        // The ordinality column numbers the array's elements, and ordering by it ties row s to
        // shape s; without it the order of rows is not guaranteed.
        const char* sql = "SELECT ST_Area(g), ST_Length(g), ST_NumGeometries(g), ST_NPoints(g), "
                          "ST_IsPolygonCCW(g) FROM unnest($1::text[]) WITH ORDINALITY AS t(w, n), "
                          "LATERAL ST_GeomFromText(w) AS g ORDER BY n";
        const char* params[] = {array.c_str()};
        // One text parameter and a result in text format, which is why the values are read with
        // atof and atoi below.
        const Result result(PQexecParams(pg, sql, 1, nullptr, params, nullptr, nullptr, 0),
                            &PQclear);
        PGresult* r = result.get();
        ASSERT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << PQerrorMessage(pg);
        ASSERT_EQ(size_t(PQntuples(r)), shapes.size());
        for (size_t s = 0; s < shapes.size(); ++s) {
            SCOPED_TRACE(s);
            const Want& w = wants[s];
            const int row = int(s);
            // The tolerance grows with the expected value but never falls below 1e-9, so it also
            // works where 0 is expected: the area of a line, or the length of a polygon.
            EXPECT_NEAR(std::atof(PQgetvalue(r, row, 0)), w.area, 1e-9 * (1 + w.area));
            EXPECT_NEAR(std::atof(PQgetvalue(r, row, 1)), w.length, 1e-9 * (1 + w.length));
            EXPECT_EQ(std::atoi(PQgetvalue(r, row, 2)), w.parts);
            EXPECT_EQ(std::atoi(PQgetvalue(r, row, 3)), w.points);
            // Asked of polygons alone. The function also requires interior rings to be clockwise,
            // so it checks the holes as well.
            if (shapes[s].type == 5) {
                EXPECT_STREQ(PQgetvalue(r, row, 4), "t")
                    << "exterior rings leave counter-clockwise";
            }
        }
    }
}

} // namespace
