// The parts of the library the engine's database layer stands on: its shape
// buffer in both byte orders, envelope tests against search filters, the
// rings of polygons read as trusted, and the record helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <geos_c.h>

#include "sgtesthelp.h"
#include "shapegeom.h"

using namespace sgtest;

namespace {

using Bytes = std::vector<unsigned char>;

// A shape's stored arrays, compared exactly.
struct Stored {
    int32_t entity = -1;
    std::vector<int32_t> parts, subparts;
    std::vector<int64_t> xy, z, m;
    bool operator==(const Stored& o) const {
        return entity == o.entity && parts == o.parts && subparts == o.subparts && xy == o.xy &&
               z == o.z && m == o.m;
    }
};

Stored stored(SG_SHAPE s) {
    Stored out;
    SG_SYSTEM_VIEW v;
    if (SgsShapeGetSystem(s, &v) != SG_SUCCESS)
        return out;
    out.entity = v.entity;
    out.parts.assign(v.parts, v.parts + v.numParts);
    out.subparts.assign(v.subparts, v.subparts + v.numSubparts);
    out.xy.assign(v.xy, v.xy + 2 * v.numPoints);
    if (v.z)
        out.z.assign(v.z, v.z + v.numPoints);
    if (v.m)
        out.m.assign(v.m, v.m + v.numPoints);
    return out;
}

// The stored points of a shape with each run parted by a separator pair
// (INT64_MIN twice), as a layer keeps them.
std::vector<int64_t> storedPairs(SG_SHAPE s) {
    std::vector<int64_t> xy;
    SG_SYSTEM_VIEW v;
    if (SgsShapeGetSystem(s, &v) != SG_SUCCESS)
        return xy;
    for (int32_t r = 0; r < v.numSubparts; ++r) {
        if (r > 0)
            xy.insert(xy.end(), {INT64_MIN, INT64_MIN});
        const int32_t end = r + 1 < v.numSubparts ? v.subparts[r + 1] : v.numPoints;
        xy.insert(xy.end(), v.xy + 2 * v.subparts[r], v.xy + 2 * end);
    }
    return xy;
}

bool bigOrder(int32_t order) {
    const uint32_t probe = 1;
    unsigned char first = 0;
    std::memcpy(&first, &probe, 1);
    return order == SG_BYTE_ORDER_BIG || (order == SG_BYTE_ORDER_NATIVE && first == 0);
}

Bytes toBuffer(SG_SHAPE s, int32_t order) {
    int32_t cap = 0;
    EXPECT_EQ(SgShapeGetBinarySize(s, &cap), SG_SUCCESS);
    Bytes b(static_cast<size_t>(cap));
    int32_t n = -1;
    EXPECT_EQ(SgShapeToBinaryByteOrder(s, cap, &n, b.data(), order), SG_SUCCESS);
    b.resize(static_cast<size_t>(n < 0 ? 0 : n));
    return b;
}

uint32_t wordAt(const Bytes& b, size_t at, bool big) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(b[at + static_cast<size_t>(i)]) << (8 * (big ? 3 - i : i));
    return v;
}

void putWord(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// Buffers written by hand, little-endian.
struct Writer {
    Bytes b;
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void f64(double d) {
        uint64_t u = 0;
        std::memcpy(&u, &d, 8);
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<unsigned char>(u >> (8 * i)));
    }
};

// A polygon buffer (kind 5) of rings as given.
Bytes polygonBuffer(const std::vector<Pts>& rings) {
    Writer w;
    w.u32(5);
    for (int i = 0; i < 4; ++i)
        w.f64(0); // the box is not read
    uint32_t n = 0;
    for (const Pts& r : rings)
        n += static_cast<uint32_t>(r.size());
    w.u32(static_cast<uint32_t>(rings.size()));
    w.u32(n);
    uint32_t at = 0;
    for (const Pts& r : rings) {
        w.u32(at);
        at += static_cast<uint32_t>(r.size());
    }
    for (const Pts& r : rings)
        for (const SG_POINT& p : r) {
            w.f64(p.x);
            w.f64(p.y);
        }
    return w.b;
}

struct KindCase {
    const char* wkt;
    uint32_t code; // the kind the engine's buffer is written as
};

const KindCase kKindCases[] = {
    {"POINT EMPTY", 0},
    {"POINT (1.5 -2.25)", 1},
    {"POINT Z (1 2 3)", 9},
    {"POINT ZM (1 2 3 4)", 11},
    {"POINT M (1 2 4)", 21},
    {"MULTIPOINT ((0 0), (3 4), (-7 2.5))", 8},
    {"MULTIPOINT Z ((0 0 1), (3 4 2))", 20},
    {"MULTIPOINT ZM ((0 0 1 5), (3 4 2 6), (9 9 9 9))", 18},
    {"MULTIPOINT M ((0 0 5), (3 4 6))", 28},
    {"LINESTRING (0 0, 10 0, 10 10)", 3},
    {"MULTILINESTRING Z ((0 0 1, 1 1 2, 2 0 3), (5 5 4, 6 7 5))", 10},
    {"LINESTRING ZM (0 0 1 10, 3 4 2 20, 6 0 3 30)", 13},
    {"MULTILINESTRING M ((0 0 1, 1 1 2), (5 5 3, 6 7 4))", 23},
    {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))", 5},
    {"POLYGON Z ((0 0 1, 0 10 2, 10 10 3, 10 0 4, 0 0 1), (2 2 5, 4 2 6, 4 4 7, 2 4 8, 2 2 5))",
     19},
    {"MULTIPOLYGON ZM (((0 0 1 1, 0 10 2 2, 10 10 3 3, 10 0 4 4, 0 0 1 1), (2 2 5 5, 4 2 6 6, 4 4 "
     "7 7, 2 4 8 8, 2 2 5 5)), ((20 0 0 0, 20 5 0 1, 25 5 0 2, 25 0 0 3, 20 0 0 0)))",
     15},
    {"POLYGON M ((0 0 1, 0 10 2, 10 10 3, 10 0 4, 0 0 1))", 25},
};

// Codes the shapefile record format has as well: there the two agree byte
// for byte.
bool standardCode(uint32_t code) {
    return code != 9 && code != 20 && code != 10 && code != 19;
}

const int32_t kOrders[] = {SG_BYTE_ORDER_BIG, SG_BYTE_ORDER_LITTLE, SG_BYTE_ORDER_NATIVE};

} // namespace

TEST(ShapegeomEngineBuffer, EveryKindRoundTripsInEachByteOrder) {
    CoordRef ref;
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.wkt);
        Shape s(ref);
        ASSERT_EQ(SgShapeFromText(0, c.wkt, s), SG_SUCCESS);
        int32_t standardSize = 0;
        ASSERT_EQ(SgShapeGetBinarySize(s, &standardSize), SG_SUCCESS);
        Bytes perOrder[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t order = kOrders[k];
            SCOPED_TRACE(order);
            const Bytes b = toBuffer(s, order);
            perOrder[k] = b;
            ASSERT_GE(b.size(), 4u);
            EXPECT_LE(b.size(), static_cast<size_t>(standardSize));
            EXPECT_EQ(wordAt(b, 0, bigOrder(order)), c.code);
            Shape back(ref);
            int32_t type = -1;
            ASSERT_EQ(SgShapeFromBinaryByteOrder(b.data(), static_cast<int32_t>(b.size()), order,
                                                 &type, back, 0),
                      SG_SUCCESS);
            EXPECT_EQ(static_cast<uint32_t>(type), c.code);
            EXPECT_TRUE(stored(back) == stored(s));
            EXPECT_EQ(toBuffer(back, order), b);
        }
        // The machine's own order is one of the two; the two differ in every
        // word but palindromes, and have one length.
        EXPECT_EQ(perOrder[2], perOrder[bigOrder(SG_BYTE_ORDER_NATIVE) ? 0 : 1]);
        EXPECT_EQ(perOrder[0].size(), perOrder[1].size());
        if (c.code != 0) {
            EXPECT_NE(perOrder[0], perOrder[1]);
        }
        if (standardCode(c.code)) {
            Bytes standard(static_cast<size_t>(standardSize));
            int32_t n = 0;
            ASSERT_EQ(SgShapeToBinary(s, standardSize, &n, standard.data()), SG_SUCCESS);
            EXPECT_EQ(perOrder[1], standard);
        }
    }
}

TEST(ShapegeomEngineBuffer, GeneralKindsReadAsTheKindTheirFlagsName) {
    CoordRef ref;
    struct General {
        const char* wkt;
        uint32_t word;
        size_t points; // ids to append
        bool multipart;
    } cases[] = {
        {"POINT Z (1 2 3)", 52u | 0x80000000u | 0x10000000u, 1, false},
        {"MULTIPOINT M ((0 0 5), (3 4 6))", 53u | 0x40000000u | 0x10000000u, 2, false},
        {"LINESTRING ZM (0 0 1 10, 3 4 2 20, 6 0 3 30)",
         50u | 0x80000000u | 0x40000000u | 0x10000000u | 0x20000000u, 3, true},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
         51u | 0x10000000u | 0x20000000u, 10, true},
    };
    for (const General& g : cases) {
        SCOPED_TRACE(g.wkt);
        Shape s(ref);
        ASSERT_EQ(SgShapeFromText(0, g.wkt, s), SG_SUCCESS);
        Bytes b = toBuffer(s, SG_BYTE_ORDER_LITTLE);
        putWord(b, 0, g.word);
        Writer tail;
        for (size_t i = 0; i < g.points; ++i)
            tail.u32(static_cast<uint32_t>(100 + i)); // ids
        if (g.word & 0x20000000u)
            tail.u32(0); // no curves
        b.insert(b.end(), tail.b.begin(), tail.b.end());
        Shape back(ref);
        int32_t type = 0;
        ASSERT_EQ(SgShapeFromBinaryByteOrder(b.data(), static_cast<int32_t>(b.size()),
                                             SG_BYTE_ORDER_LITTLE, &type, back, 0),
                  SG_SUCCESS);
        EXPECT_EQ(static_cast<uint32_t>(type), g.word);
        EXPECT_TRUE(stored(back) == stored(s));
        if (g.multipart) {
            // One curve: shapes hold straight segments only.
            Bytes curved = b;
            const size_t count = curved.size() - 4;
            putWord(curved, count, 1);
            Writer curve;
            curve.u32(0);
            curve.u32(1);
            curve.f64(5);
            curve.f64(5);
            curve.u32(0);
            curved.insert(curved.end(), curve.b.begin(), curve.b.end());
            if (g.word & 0x20000000u) {
                EXPECT_EQ(SgShapeFromBinaryByteOrder(curved.data(),
                                                     static_cast<int32_t>(curved.size()),
                                                     SG_BYTE_ORDER_LITTLE, nullptr, back, 0),
                          SG_INVALID_GEOMETRY_TYPE);
            }
        }
    }
}

TEST(ShapegeomEngineBuffer, TruncatedAndHostileBuffersAreRefused) {
    CoordRef ref;
    Shape keep(ref);
    ASSERT_EQ(SgShapeFromText(0, "POINT (7 7)", keep), SG_SUCCESS);
    const Stored before = stored(keep);
    // Every cut of every kind, in both orders and both modes, by both readers.
    for (const KindCase& c : kKindCases) {
        SCOPED_TRACE(c.wkt);
        Shape s(ref);
        ASSERT_EQ(SgShapeFromText(0, c.wkt, s), SG_SUCCESS);
        for (int32_t order : {SG_BYTE_ORDER_BIG, SG_BYTE_ORDER_LITTLE}) {
            const Bytes b = toBuffer(s, order);
            for (size_t cut = 0; cut < b.size(); ++cut) {
                // A copy of exactly cut bytes, so that a read past them is seen.
                const Bytes part(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(cut));
                const unsigned char* p = part.empty() ? b.data() : part.data();
                for (int32_t mode : {0, 1})
                    EXPECT_EQ(SgShapeFromBinaryByteOrder(p, static_cast<int32_t>(cut), order,
                                                         nullptr, keep, mode),
                              SG_BINARY_TOO_SMALL)
                        << cut;
                if ((c.code == 5 || c.code == 15 || c.code == 19 || c.code == 25) && cut > 0) {
                    EXPECT_EQ(
                        SgShapePolygonFromTrustedBinary(p, static_cast<int32_t>(cut), order, keep),
                        SG_BINARY_TOO_SMALL)
                        << cut;
                }
            }
        }
    }
    EXPECT_TRUE(stored(keep) == before);

    // Hostile words in a polygon of two rings (parts at 36, points at 40,
    // part starts at 44 and 48, the first x at 52) and a multipoint (n at 36).
    Shape poly(ref), multi(ref);
    ASSERT_EQ(SgShapeFromText(0, kKindCases[13].wkt, poly), SG_SUCCESS);
    ASSERT_EQ(SgShapeFromText(0, kKindCases[5].wkt, multi), SG_SUCCESS);
    const Bytes polygon = toBuffer(poly, SG_BYTE_ORDER_LITTLE);
    const Bytes multipoint = toBuffer(multi, SG_BYTE_ORDER_LITTLE);
    const uint64_t nan = 0x7ff8000000000000ull;
    struct Hostile {
        const char* what;
        const Bytes* base;
        size_t at;
        uint32_t value;
        int expected;
    } cases[] = {
        {"points beyond the bytes", &polygon, 40, 0x7fffffffu, SG_BINARY_TOO_SMALL},
        {"points near 2^32", &polygon, 40, 0xfffffff0u, SG_BINARY_TOO_SMALL},
        {"parts beyond the bytes", &polygon, 36, 0xffffffffu, SG_BINARY_TOO_SMALL},
        {"no parts for points", &polygon, 36, 0, SG_INVALID_NUM_PARTS},
        {"a part starting where the first does", &polygon, 48, 0, SG_INVALID_PART_OFFSET},
        {"a part starting past the points", &polygon, 48, 10, SG_INVALID_PART_OFFSET},
        {"a first part not at 0", &polygon, 44, 1, SG_INVALID_PART_OFFSET},
        {"multipatch", &polygon, 0, 31, SG_INVALID_GEOMETRY_TYPE},
        {"general multipatch", &polygon, 0, 54, SG_INVALID_GEOMETRY_TYPE},
        {"flags on a standard kind", &polygon, 0, 5u | 0x80000000u, SG_INVALID_GEOMETRY_TYPE},
        {"stray bits on a general kind", &polygon, 0, 51u | 0x100u, SG_INVALID_GEOMETRY_TYPE},
        {"unknown kind", &polygon, 0, 0x12345678u, SG_INVALID_GEOMETRY_TYPE},
        {"a NaN coordinate", &polygon, 56, static_cast<uint32_t>(nan >> 32),
         SG_INVALID_PARAM_VALUE},
        {"multipoint count beyond the bytes", &multipoint, 36, 0x10000000u, SG_BINARY_TOO_SMALL},
        {"multipoint count of 2^32 - 1", &multipoint, 36, 0xffffffffu, SG_BINARY_TOO_SMALL},
    };
    for (const Hostile& h : cases) {
        SCOPED_TRACE(h.what);
        Bytes b = *h.base;
        putWord(b, h.at, h.value);
        EXPECT_EQ(SgShapeFromBinaryByteOrder(b.data(), static_cast<int32_t>(b.size()),
                                             SG_BYTE_ORDER_LITTLE, nullptr, keep, 0),
                  h.expected);
        EXPECT_EQ(SgShapeFromBinaryByteOrder(b.data(), static_cast<int32_t>(b.size()),
                                             SG_BYTE_ORDER_LITTLE, nullptr, keep, 1),
                  h.expected);
        if (h.base == &polygon && h.expected != SG_INVALID_PARAM_VALUE) {
            EXPECT_NE(SgShapePolygonFromTrustedBinary(b.data(), static_cast<int32_t>(b.size()),
                                                      SG_BYTE_ORDER_LITTLE, keep),
                      SG_SUCCESS);
        }
    }
    // A curve count beyond the bytes.
    Bytes curves = polygon;
    putWord(curves, 0, 51u | 0x20000000u);
    Writer count;
    count.u32(0x7fffffffu);
    curves.insert(curves.end(), count.b.begin(), count.b.end());
    EXPECT_EQ(SgShapeFromBinaryByteOrder(curves.data(), static_cast<int32_t>(curves.size()),
                                         SG_BYTE_ORDER_LITTLE, nullptr, keep, 0),
              SG_BINARY_TOO_SMALL);
    // Arguments.
    EXPECT_EQ(SgShapeFromBinaryByteOrder(polygon.data(), static_cast<int32_t>(polygon.size()), 3,
                                         nullptr, keep, 0),
              SG_INVALID_BYTE_ORDER);
    EXPECT_EQ(
        SgShapeFromBinaryByteOrder(polygon.data(), -1, SG_BYTE_ORDER_LITTLE, nullptr, keep, 0),
        SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeFromBinaryByteOrder(nullptr, 4, SG_BYTE_ORDER_LITTLE, nullptr, keep, 0),
              SG_INVALID_POINTER);
    Bytes room(polygon.size() - 1);
    int32_t n = 0;
    EXPECT_EQ(SgShapeToBinaryByteOrder(poly, static_cast<int32_t>(room.size()), &n, room.data(),
                                       SG_BYTE_ORDER_BIG),
              SG_BINARY_TOO_SMALL);
    EXPECT_EQ(SgShapeToBinaryByteOrder(poly, 1000, &n, room.data(), -1), SG_INVALID_BYTE_ORDER);
    EXPECT_EQ(SgShapePolygonFromTrustedBinary(multipoint.data(),
                                              static_cast<int32_t>(multipoint.size()),
                                              SG_BYTE_ORDER_LITTLE, keep),
              SG_INVALID_GEOMETRY_TYPE);
    EXPECT_TRUE(stored(keep) == before);
}

TEST(ShapegeomEngineBuffer, AnInvalidShapeIsKeptOnlyWhenAskedAndSaysSo) {
    CoordRef ref;
    const Bytes bowTie = polygonBuffer({{{0, 0}, {10, 10}, {10, 0}, {0, 4}, {0, 0}}});
    Shape s(ref);
    ASSERT_EQ(SgShapeFromText(0, "POINT (1 1)", s), SG_SUCCESS);
    const Stored before = stored(s);
    EXPECT_EQ(SgShapeFromBinaryByteOrder(bowTie.data(), static_cast<int32_t>(bowTie.size()),
                                         SG_BYTE_ORDER_LITTLE, nullptr, s, 0),
              SG_SELF_INTERSECTING);
    EXPECT_TRUE(stored(s) == before);
    EXPECT_EQ(SgShapeFromBinaryByteOrder(bowTie.data(), static_cast<int32_t>(bowTie.size()),
                                         SG_BYTE_ORDER_LITTLE, nullptr, s, 1),
              SG_SELF_INTERSECTING);
    EXPECT_EQ(numPoints(s), 5);
    EXPECT_TRUE(SgShapeIsPolygon(s));
    EXPECT_EQ(SgsShapeVerify(s), SG_SELF_INTERSECTING);
}

namespace {

// A search of one method over a filter, freed at the end.
struct Search {
    SG_SEARCH search = nullptr;
    Search(SG_SHAPE filter, int32_t method) {
        EXPECT_EQ(SgSearchCreate(filter, method, &search), SG_SUCCESS);
    }
    ~Search() { SgSearchFree(search); }
};

const int32_t kSectMethods[] = {0, 2, 7, 8, 9, 10, 12, 15, 16};

} // namespace

TEST(ShapegeomEnvSect, WhatAnEnvelopeDecidesAgainstAPolygonWithAHole) {
    CoordRef ref;
    Shape filter(ref);
    ASSERT_EQ(makePolygon(filter, {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},
                                   {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}}),
              SG_SUCCESS);
    const int X = SG_ENVELOPE_EXCLUDES, U = SG_ENVELOPE_UNDECIDED, P = SG_ENVELOPE_PROVES;
    struct Case {
        const char* what;
        SG_ENVELOPE box;
        int expected[9]; // by kSectMethods
    } cases[] = {
        {"disjoint", {200, 200, 300, 300}, {X, X, X, X, X, X, X, X, U}},
        {"touching an edge from outside", {100, 10, 150, 20}, {P, U, U, U, X, X, X, X, U}},
        {"in the interior", {10, 10, 20, 20}, {P, P, P, P, X, P, P, X, U}},
        {"in the hole", {45, 45, 55, 55}, {P, X, X, X, X, X, X, X, U}},
        {"across the hole", {30, 30, 70, 70}, {P, U, U, U, X, U, U, X, U}},
        {"equal to the filter's", {0, 0, 100, 100}, {P, U, U, U, U, U, U, U, U}},
        {"around the filter", {-10, -10, 110, 110}, {P, U, U, U, U, X, X, X, U}},
        {"a point inside", {20, 20, 20, 20}, {P, P, P, P, X, P, P, X, U}},
        {"a point on the boundary", {0, 50, 0, 50}, {P, P, U, U, X, P, U, X, U}},
        {"a segment along the boundary", {0, 10, 0, 90}, {P, P, U, U, X, P, U, X, U}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int64_t e[4];
        ASSERT_EQ(SgsEnvelopeToSystem(ref, &c.box, e), SG_SUCCESS);
        for (size_t k = 0; k < std::size(kSectMethods); ++k) {
            Search s(filter, kSectMethods[k]);
            EXPECT_EQ(SgsEnvSect(s.search, e, kSectMethods[k]), c.expected[k])
                << "method " << kSectMethods[k];
        }
    }
    // An empty envelope (minimum above maximum) and bad arguments.
    Search s(filter, 2);
    const int64_t empty[4] = {10, 10, 5, 20};
    EXPECT_EQ(SgsEnvSect(s.search, empty, 2), SG_INVALID_ENVELOPE);
    EXPECT_EQ(SgsEnvSect(s.search, nullptr, 2), SG_INVALID_POINTER);
    EXPECT_EQ(SgsEnvSect(s.search, empty, 14), SG_INVALID_SEARCH_METHOD);
    EXPECT_LT(SgsEnvSect(nullptr, empty, 2), 0);
    // A nil filter relates to nothing (the pattern method stays undecided).
    Shape nil(ref);
    const int64_t any[4] = {0, 0, 10, 10};
    for (int32_t method : kSectMethods) {
        Search n(nil, method);
        EXPECT_EQ(SgsEnvSect(n.search, any, method), method == 16 ? U : X) << method;
    }
}

// Whatever the envelope decides, the exact comparison of every shape with
// that envelope agrees: random points, lines and polygons against a polygon
// with a hole and against a line, for every method.
TEST(ShapegeomEnvSect, DecisionsAgreeWithTheExactComparison) {
    CoordRef ref;
    Shape area(ref), line(ref);
    ASSERT_EQ(makePolygon(area, {{{0, 0}, {0, 100}, {100, 100}, {100, 0}, {0, 0}},
                                 {{40, 40}, {60, 40}, {60, 60}, {40, 60}, {40, 40}}}),
              SG_SUCCESS);
    ASSERT_EQ(makeLine(line, {{{-20, 50}, {50, 50}, {50, 120}}}), SG_SUCCESS);
    std::mt19937 rng(35);
    std::uniform_real_distribution<double> at(-40, 140), size(0, 30);
    int decided[3] = {0, 0, 0};
    for (SG_SHAPE filter : {area.shape, line.shape}) {
        for (int32_t method = 2; method <= 15; ++method) {
            if (method == 14)
                continue;
            Search search(filter, method);
            for (int i = 0; i < 150; ++i) {
                Shape s(ref);
                const double x = std::round(at(rng)), y = std::round(at(rng));
                const double w = std::round(size(rng)), h = std::round(size(rng));
                int rc = SG_SUCCESS;
                switch (i % 3) {
                case 0:
                    rc = makePoints(s, {{x, y}, {x + w, y + h}});
                    break;
                case 1:
                    rc = makeLine(s, {{{x, y}, {x + w, y + h + 1}}});
                    break;
                default:
                    rc = makePolygon(s, {{{x, y}, {x, y + h + 1}, {x + w + 1, y}, {x, y}}});
                }
                ASSERT_EQ(rc, SG_SUCCESS);
                int64_t e[4];
                ASSERT_EQ(SgsNvelop(s, e), SG_SUCCESS);
                const int d = SgsEnvSect(search.search, e, method);
                ASSERT_TRUE(d == SG_ENVELOPE_EXCLUDES || d == SG_ENVELOPE_UNDECIDED ||
                            d == SG_ENVELOPE_PROVES)
                    << d;
                const int exact = SgsSrchComp(search.search, s, method, nullptr, nullptr, 0);
                ASSERT_TRUE(exact == SG_SUCCESS || exact == SG_FAILURE) << exact;
                if (d == SG_ENVELOPE_EXCLUDES) {
                    EXPECT_EQ(exact, SG_FAILURE) << "method " << method << " shape " << i;
                }
                if (d == SG_ENVELOPE_PROVES) {
                    EXPECT_EQ(exact, SG_SUCCESS) << "method " << method << " shape " << i;
                }
                ++decided[d == SG_ENVELOPE_EXCLUDES ? 0 : d == SG_ENVELOPE_PROVES ? 2 : 1];
            }
        }
    }
    // The test bites: each answer was given.
    EXPECT_GT(decided[0], 0);
    EXPECT_GT(decided[1], 0);
    EXPECT_GT(decided[2], 0);
}

// The answers a search gives without the full matrix (interiors shown by a
// point, a shape that is the filter's own record) are those of the matrix:
// areas and lines on a small grid touching, overlapping, nested, equal by
// record and equal with their rings started elsewhere, against an area
// filter with a hole, for the methods those answers serve.
TEST(ShapegeomSearch, ShortAnswersAgreeWithTheMatrix) {
    CoordRef ref;
    Shape filter(ref);
    const std::vector<Pts> filterRings = {{{0, 0}, {0, 12}, {12, 12}, {12, 0}, {0, 0}},
                                          {{4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}}};
    ASSERT_EQ(makePolygon(filter, filterRings), SG_SUCCESS);
    std::vector<std::unique_ptr<Shape>> shapes;
    auto add = [&](auto make) {
        shapes.push_back(std::make_unique<Shape>(ref));
        ASSERT_EQ(make(*shapes.back()), SG_SUCCESS);
    };
    add([&](Shape& s) { return makePolygon(s, filterRings); }); // the filter's own record
    add([&](Shape& s) {                                         // the same area, rings turned
        return makePolygon(s, {{{12, 12}, {12, 0}, {0, 0}, {0, 12}, {12, 12}},
                               {{8, 8}, {4, 8}, {4, 4}, {8, 4}, {8, 8}}});
    });
    add([&](Shape& s) { return makePolygon(s, {{{4, 4}, {8, 4}, {8, 8}, {4, 8}, {4, 4}}}); });
    add([&](Shape& s) {
        return makePolygon(s, {{{-4, -4}, {-4, 16}, {16, 16}, {16, -4}, {-4, -4}}});
    });
    add([&](Shape& s) { return makeLine(s, {{{0, 0}, {0, 12}}}); });
    add([&](Shape& s) { return makeLine(s, {{{-2, 6}, {14, 6}}}); });
    add([&](Shape& s) { return makeLine(s, {{{5, 5}, {7, 7}}}); });
    for (int x = -8; x <= 14; x += 2)
        for (int y = -8; y <= 14; y += 3) {
            add([&](Shape& s) {
                return makePolygon(s, {{{double(x), double(y)},
                                        {double(x), double(y + 4)},
                                        {double(x + 4), double(y + 4)},
                                        {double(x + 4), double(y)},
                                        {double(x), double(y)}}});
            });
            add([&](Shape& s) {
                return makePolygon(s, {{{double(x), double(y)},
                                        {double(x + 2), double(y + 6)},
                                        {double(x + 6), double(y)},
                                        {double(x), double(y)}}});
            });
        }
    int shown[2] = {0, 0};
    for (int32_t method : {2, 5, 6, 7, 9, 10, 15}) {
        Search search(filter, method);
        for (size_t i = 0; i < shapes.size(); ++i) {
            SG_SHAPE s = shapes[i]->shape;
            int32_t m[9], rel = 0;
            ASSERT_EQ(SgShapeFindRelation(filter, s, m, &rel), SG_SUCCESS);
            const bool meet = m[0] >= 0 || m[1] >= 0 || m[3] >= 0 || m[4] >= 0;
            const bool coveredBy = meet && m[2] < 0 && m[5] < 0,
                       covers = meet && m[6] < 0 && m[7] < 0;
            const bool expected = method == 7    ? m[0] >= 0
                                  : method == 9  ? coveredBy
                                  : method == 10 ? covers
                                  : method == 15 ? coveredBy && covers
                                                 : meet;
            EXPECT_EQ(SgsSrchComp(search.search, s, method, nullptr, nullptr, 0),
                      expected ? SG_SUCCESS : SG_FAILURE)
                << "method " << method << " shape " << i;
            ++shown[expected];
        }
    }
    EXPECT_GT(shown[0], 0);
    EXPECT_GT(shown[1], 0);
}

// A search for the same point set as a polygon of two parts, one with two
// holes, against shapes whose records differ from it in the ways a quick
// answer could be tempted by: the answers are the engine's full test's,
// and the envelope test lets every equal shape through. The stored points
// alone answer only for the filter's own record (and only for the methods
// a shape that is the filter answers); any other record is left to the
// comparison of shapes, which the points loaded as stored get the same
// answer from.
TEST(ShapegeomSearch, EqualAnswersAsTheEnginesFullTest) {
    const Pts shell = {{0, 0}, {0, 40}, {40, 40}, {40, 0}, {0, 0}},
              holeA = {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}},
              holeB = {{25, 25}, {35, 25}, {35, 35}, {25, 35}, {25, 25}},
              other = {{50, 0}, {50, 10}, {60, 10}, {60, 0}, {50, 0}};
    auto startAt = [](const Pts& ring, size_t k) {
        Pts p(ring.begin() + static_cast<std::ptrdiff_t>(k), ring.end() - 1);
        p.insert(p.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(k));
        p.push_back(p.front());
        return p;
    };
    auto reversed = [](Pts ring) {
        std::reverse(ring.begin(), ring.end());
        return ring;
    };
    const struct Case {
        const char* what;
        std::vector<Pts> rings;
        bool equal;
        bool record; // built into the filter's own record
    } cases[] = {
        {"the same record", {shell, holeA, holeB, other}, true, true},
        {"the same envelope, a hole moved",
         {shell, holeA, {{25, 20}, {35, 20}, {35, 30}, {25, 30}, {25, 20}}, other},
         false,
         false},
        {"the same envelope, a hole fewer", {shell, holeA, other}, false, false},
        {"the same envelope, a vertex moved",
         {{{0, 0}, {0, 40}, {40, 40}, {40, 1}, {0, 0}}, holeA, holeB, other},
         false,
         false},
        {"a ring started at another vertex",
         {startAt(shell, 2), holeA, startAt(holeB, 1), other},
         true,
         false},
        {"rings in the other orientation (the build turns them back)",
         {reversed(shell), reversed(holeA), holeB, reversed(other)},
         true,
         true},
        {"an extra vertex on an edge",
         {{{0, 0}, {0, 20}, {0, 40}, {40, 40}, {40, 0}, {0, 0}}, holeA, holeB, other},
         true,
         false},
        {"the holes in the other order", {shell, holeB, holeA, other}, true, false},
        {"the parts in the other order", {other, shell, holeA, holeB}, true, false},
        {"one part alone", {shell, holeA, holeB}, false, false},
    };
    CoordRef ref;
    Shape filter(ref);
    ASSERT_EQ(makePolygon(filter, cases[0].rings), SG_SUCCESS);
    Search search(filter, 15);
    int64_t fe[4];
    ASSERT_EQ(SgsNvelop(filter, fe), SG_SUCCESS);
    GEOSContextHandle_t h = GEOS_init_r();
    GEOSWKTReader* reader = GEOSWKTReader_create_r(h);
    GEOSGeometry* f = GEOSWKTReader_read_r(h, reader, toWkt(filter).c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shape s(ref);
        ASSERT_EQ(makePolygon(s, c.rings), SG_SUCCESS);
        GEOSGeometry* g = GEOSWKTReader_read_r(h, reader, toWkt(s).c_str());
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(GEOSEquals_r(h, f, g), c.equal ? 1 : 0);
        GEOSGeom_destroy_r(h, g);
        EXPECT_EQ(SgsSrchComp(search.search, s, 15, nullptr, nullptr, 0),
                  c.equal ? SG_SUCCESS : SG_FAILURE);
        int64_t e[4];
        ASSERT_EQ(SgsNvelop(s, e), SG_SUCCESS);
        if (c.equal) {
            EXPECT_EQ(SgsEnvSect(search.search, e, 15), SG_ENVELOPE_UNDECIDED);
        }
        const std::vector<int64_t> xy = storedPairs(s);
        const int32_t n = static_cast<int32_t>(xy.size() / 2);
        EXPECT_EQ(xy == storedPairs(filter), c.record);
        for (int32_t method : {2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 15, 16}) {
            const bool self = method != 3 && method != 4 && method != 8 && method != 11 &&
                              method != 12 && method != 16;
            EXPECT_EQ(SgsSameSrchPoints(search.search, ref, method, SG_SHAPE_AREA, n, xy.data(),
                                        INT64_MIN),
                      c.record && self ? int(SG_SUCCESS) : int(SG_ENVELOPE_UNDECIDED))
                << "method " << method;
        }
        Shape loaded(ref);
        ASSERT_EQ(SgShapeLoadStoredPolygon(n, xy.data(), INT64_MIN, loaded), SG_SUCCESS);
        EXPECT_EQ(SgsSrchComp(search.search, loaded, 15, nullptr, nullptr, 0),
                  c.equal ? SG_SUCCESS : SG_FAILURE);
    }
    // The filter's points with a ring more, or cut short, or as a line.
    std::vector<int64_t> xy = storedPairs(filter);
    const int32_t n = static_cast<int32_t>(xy.size() / 2);
    EXPECT_EQ(SgsSameSrchPoints(search.search, ref, 15, SG_SHAPE_AREA, n - 1, xy.data(), INT64_MIN),
              SG_ENVELOPE_UNDECIDED);
    EXPECT_EQ(SgsSameSrchPoints(search.search, ref, 15, SG_SHAPE_LINE, n, xy.data(), INT64_MIN),
              SG_ENVELOPE_UNDECIDED);
    xy.insert(xy.end(), {INT64_MIN, INT64_MIN, 70, 0, 70, 5, 75, 5, 70, 0});
    EXPECT_EQ(SgsSameSrchPoints(search.search, ref, 15, SG_SHAPE_AREA, n + 5, xy.data(), INT64_MIN),
              SG_ENVELOPE_UNDECIDED);
    GEOSGeom_destroy_r(h, f);
    GEOSWKTReader_destroy_r(h, reader);
    GEOS_finish_r(h);
}

TEST(ShapegeomSearch, TheFiltersOwnPointsAnswerAsTheirTestsDo) {
    // For a candidate known to hold the filter's own stored points, the
    // answer without the points is the one the tests of those points give.
    CoordRef ref;
    Shape polygon(ref), rectangle(ref);
    ASSERT_EQ(makePolygon(polygon, {{{0, 0}, {0, 40}, {40, 40}, {40, 0}, {0, 0}},
                                    {{5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}},
                                    {{50, 0}, {50, 10}, {60, 10}, {60, 0}, {50, 0}}}),
              SG_SUCCESS);
    const SG_ENVELOPE box{0, 0, 40, 40};
    ASSERT_EQ(SgShapeGenerateRectangle(&box, rectangle), SG_SUCCESS);
    for (SG_SHAPE filter : {static_cast<SG_SHAPE>(polygon), static_cast<SG_SHAPE>(rectangle)}) {
        const std::vector<int64_t> xy = storedPairs(filter);
        const int32_t n = static_cast<int32_t>(xy.size() / 2);
        for (int32_t method : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16}) {
            Search search(filter, method);
            for (int32_t kind :
                 {int32_t(SG_SHAPE_AREA), int32_t(SG_SHAPE_AREA | SG_SHAPE_MULTI_PART),
                  int32_t(SG_SHAPE_LINE), int32_t(SG_SHAPE_POINT)}) {
                SCOPED_TRACE("method " + std::to_string(method) + ", kind " + std::to_string(kind) +
                             (filter == rectangle ? ", a rectangle" : ""));
                int expected =
                    SgsBoxSrchPoints(search.search, ref, method, kind, n, xy.data(), INT64_MIN);
                if (expected == SG_ENVELOPE_UNDECIDED)
                    expected = SgsSameSrchPoints(search.search, ref, method, kind, n, xy.data(),
                                                 INT64_MIN);
                EXPECT_EQ(SgsSelfSrchPoints(search.search, ref, method, kind, INT64_MIN), expected);
                // A separator on the grid reads as a point: never the record.
                expected = SgsBoxSrchPoints(search.search, ref, method, kind, n, xy.data(), 7);
                if (expected == SG_ENVELOPE_UNDECIDED)
                    expected = SgsSameSrchPoints(search.search, ref, method, kind, n, xy.data(), 7);
                EXPECT_EQ(SgsSelfSrchPoints(search.search, ref, method, kind, 7), expected);
            }
        }
    }
    EXPECT_EQ(SgsSelfSrchPoints(nullptr, nullptr, 15, SG_SHAPE_AREA, INT64_MIN),
              SG_INVALID_PARAM_VALUE);
}

namespace {

// The record contents of a shapefile's main file.
std::vector<Bytes> shapefileRecords(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> out;
    size_t at = 100;
    while (at + 8 <= file.size()) {
        const size_t words = (size_t(file[at + 4]) << 24) | (size_t(file[at + 5]) << 16) |
                             (size_t(file[at + 6]) << 8) | file[at + 7];
        const size_t begin = at + 8, end = begin + 2 * words;
        if (end > file.size())
            break;
        out.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(begin),
                         file.begin() + static_cast<std::ptrdiff_t>(end));
        at = end;
    }
    return out;
}

int32_t subparts(SG_SHAPE s) {
    int32_t parts = 0, subs = 0;
    SgShapeGetNumParts(s, &parts, &subs);
    return subs;
}

} // namespace

// The Natural Earth land polygons read as trusted rings: where the builder
// nests them, the same polygons, with rings that do not meet and nothing to
// split; where a ring passes through one of its vertices twice (the builder
// refuses it as crossing itself), the split gives a valid polygon of the
// same area.
TEST(ShapegeomRings, RealPolygonsReadAsTrustedRings) {
    CoordRef ref(-180, -90, 180, 90);
    const std::vector<Bytes> records =
        shapefileRecords(std::string(SHAPEGEOM_FIXTURES_DIR) + "/ne_110m_land.shp");
    ASSERT_EQ(records.size(), 127u);
    int withHoles = 0, throughAVertex = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& r = records[i];
        const int32_t n = static_cast<int32_t>(r.size());
        Shape built(ref), trusted(ref), engine(ref);
        ASSERT_EQ(SgShapePolygonFromTrustedBinary(r.data(), n, SG_BYTE_ORDER_LITTLE, trusted),
                  SG_SUCCESS);
        // The area the rings enclose, shells turning one way and holes the other.
        const ReadBack rings = readBack(trusted);
        double expected = 0;
        for (size_t k = 0; k < rings.subparts.size(); ++k)
            expected += signedArea(rings.ring(k));
        expected = std::fabs(expected);
        const int rc = SgShapeFromBinary(r.data(), n, built);
        EXPECT_EQ(SgShapeFromBinaryByteOrder(r.data(), n, SG_BYTE_ORDER_LITTLE, nullptr, engine, 0),
                  rc);
        int32_t changed = -1;
        if (rc == SG_SELF_INTERSECTING) {
            ++throughAVertex;
            EXPECT_EQ(SgShapeHasJoinedRings(trusted), 1);
            EXPECT_EQ(SgsShapeVerify(trusted), SG_SELF_INTERSECTING);
            ASSERT_EQ(SgShapeInclusionsToRings(trusted, &changed), SG_SUCCESS);
            EXPECT_EQ(changed, 1);
            EXPECT_EQ(SgsShapeVerify(trusted), SG_SUCCESS);
            EXPECT_NEAR(area(trusted), expected, 1e-9 * (1 + expected));
            continue;
        }
        ASSERT_EQ(rc, SG_SUCCESS);
        EXPECT_TRUE(stored(engine) == stored(built));
        EXPECT_EQ(SgShapeIsEqual(trusted, built), 1);
        EXPECT_NEAR(area(built), expected, 1e-9 * (1 + expected));
        int32_t tp = 0, ts = 0, bp = 0, bs = 0;
        SgShapeGetNumParts(trusted, &tp, &ts);
        SgShapeGetNumParts(built, &bp, &bs);
        EXPECT_EQ(tp, bp);
        EXPECT_EQ(ts, bs);
        withHoles += bs > bp;
        EXPECT_EQ(SgShapeHasJoinedRings(trusted), 0);
        EXPECT_EQ(SgShapeInclusionsToRings(trusted, &changed), SG_SUCCESS);
        EXPECT_EQ(changed, 0);
        // Verification leaves a valid polygon as the builder made it.
        const Stored before = stored(built);
        EXPECT_EQ(SgsShapeVerify(built), SG_SUCCESS);
        EXPECT_TRUE(stored(built) == before);
    }
    EXPECT_GT(withHoles, 0);
    EXPECT_GT(throughAVertex, 0);
}

// The polygon of a shapefile record: its points and first points of parts.
struct RecordPolygon {
    Pts pts;
    std::vector<int32_t> parts;
};

RecordPolygon recordPolygon(const Bytes& r) {
    RecordPolygon out;
    auto i32 = [&r](size_t at) {
        int32_t v = 0;
        std::memcpy(&v, r.data() + at, 4);
        return v;
    };
    if (r.size() < 44 || i32(0) != 5)
        return out;
    const int32_t np = i32(36), n = i32(40);
    if (np < 1 || n < 1 || r.size() != 44 + 4 * size_t(np) + 16 * size_t(n))
        return out;
    for (int32_t k = 0; k < np; ++k)
        out.parts.push_back(i32(44 + 4 * size_t(k)));
    out.pts.resize(size_t(n));
    std::memcpy(out.pts.data(), r.data() + 44 + 4 * size_t(np), 16 * size_t(n));
    return out;
}

// Natural Earth's Sudan: two spikes of its ring (where it runs out along
// an edge and back) are thinner than 1e-12 degrees, one vertex lying 1.5e-13
// degrees beside the edge it came along. Rounded onto a grid, such a vertex
// lands on the edge or past it, and the ring would cross itself: on the grid
// of 1e12 units a degree that loading a world-wide file picks, and on
// others. The ring is sound in its own coordinates, so the polygon is built
// on every grid: valid, one ring, the caller's area but for slivers thinner
// than a unit. A ring that crosses itself in the caller's coordinates is
// still refused on the same grids.
TEST(ShapegeomRings, ARingBrokenOnlyByRoundingOntoTheGridIsMended) {
    const std::vector<Bytes> records =
        shapefileRecords(std::string(SHAPEGEOM_FIXTURES_DIR) + "/ne_sudan.shp");
    ASSERT_EQ(records.size(), 1u);
    const RecordPolygon sudan = recordPolygon(records[0]);
    ASSERT_EQ(sudan.parts.size(), 1u);
    ASSERT_GT(sudan.pts.size(), 80u);
    const double want = std::fabs(signedArea(sudan.pts));
    const Pts bowTie = {{20, 5}, {30, 15}, {30, 5}, {20, 15}, {20, 5}};
    GEOSContextHandle_t h = GEOS_init_r();
    std::string wkt = "POLYGON ((";
    for (size_t i = 0; i < sudan.pts.size(); ++i) {
        char xy[64];
        std::snprintf(xy, sizeof xy, "%s%.17g %.17g", i ? ", " : "", sudan.pts[i].x,
                      sudan.pts[i].y);
        wkt += xy;
    }
    GEOSGeometry* caller = GEOSGeomFromWKT_r(h, (wkt + "))").c_str());
    ASSERT_NE(caller, nullptr);
    ASSERT_EQ(GEOSisValid_r(h, caller), 1) << "sound in its own coordinates";
    double perimeter = 0;
    ASSERT_EQ(GEOSLength_r(h, caller, &perimeter), 1);
    const struct {
        const char* what;
        double envelope[4];
        double units;
    } grids[] = {
        {"a world-wide load's grid", {-600, -500, 600, 700}, 1e12},
        {"a ten-billionth of a degree", {-1000, -1000, 1e5, 1e5}, 1e10},
        {"a millionth of a degree", {-1e8, -1e8, 6e8, 6e8}, 1e6},
        {"Africa's grid", {-30, -40, 60, 40}, 1e13},
    };
    for (const auto& g : grids) {
        SCOPED_TRACE(g.what);
        CoordRef ref(g.envelope[0], g.envelope[1], g.envelope[2], g.envelope[3]);
        Shape s(ref);
        ASSERT_EQ(SgShapeGeneratePolygon(int32_t(sudan.pts.size()), 1, sudan.parts.data(),
                                         sudan.pts.data(), nullptr, nullptr, s),
                  SG_SUCCESS);
        double fx = 0, fy = 0, units = 0;
        ASSERT_EQ(SgCoordRefGetXY(ref, &fx, &fy, &units), SG_SUCCESS);
        EXPECT_EQ(units, g.units);
        const ReadBack rb = readBack(s);
        ASSERT_EQ(rb.parts.size(), 1u);
        ASSERT_EQ(rb.subparts.size(), 1u);
        // Rounding moves each vertex by less than a unit.
        const double moved = perimeter / units;
        EXPECT_NEAR(area(s), want, moved);
        GEOSGeometry* built = GEOSGeomFromWKT_r(h, toWkt(s).c_str());
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(GEOSisValid_r(h, built), 1);
        // The area is the caller's but for what rounding moves (slivers
        // thinner than a unit along the edges).
        GEOSGeometry* apart = GEOSSymDifference_r(h, built, caller);
        ASSERT_NE(apart, nullptr);
        double areaApart = 0;
        ASSERT_EQ(GEOSArea_r(h, apart, &areaApart), 1);
        EXPECT_LT(areaApart, moved);
        GEOSGeom_destroy_r(h, apart);
        GEOSGeom_destroy_r(h, built);
        EXPECT_EQ(makePolygon(s, {bowTie}), SG_SELF_INTERSECTING);
    }
    GEOSGeom_destroy_r(h, caller);
    GEOS_finish_r(h);
}

// A ring that passes through one of its vertices again: refused as a ring
// crossing itself, or with the mark read as the rings it is made of.
TEST(ShapegeomRings, RingsThroughAVertexTwiceAreSplitIntoTheirRings) {
    CoordRef ref;
    const Pts square = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    struct Case {
        const char* what;
        std::vector<Pts> rings;
        int joined;          // SgShapeHasJoinedRings of the trusted read
        int32_t parts, subs; // after the split
        double area;         // after the split
    } cases[] = {
        {"a loop inside (a hole)",
         {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {5, 0}, {3, 3}, {7, 3}, {5, 0}, {0, 0}}},
         1,
         1,
         2,
         100 - 6},
        {"a loop outside (another shell)",
         {{{0, 0}, {0, 10}, {10, 10}, {14, 14}, {14, 10}, {10, 10}, {10, 0}, {0, 0}}},
         1,
         2,
         2,
         100 + 8},
        {"two loops inside at one vertex",
         {{{0, 0},
           {0, 10},
           {10, 10},
           {10, 0},
           {5, 0},
           {2, 2},
           {4, 2},
           {5, 0},
           {6, 2},
           {8, 2},
           {5, 0},
           {0, 0}}},
         1,
         1,
         3,
         100 - 2 - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes b = polygonBuffer(c.rings);
        const int32_t n = static_cast<int32_t>(b.size());
        Shape s(ref);
        ASSERT_EQ(SgShapePolygonFromTrustedBinary(b.data(), n, SG_BYTE_ORDER_LITTLE, s),
                  SG_SUCCESS);
        EXPECT_EQ(SgShapeHasJoinedRings(s), c.joined);
        // Without the mark: a ring crossing itself, left as it was.
        const Stored before = stored(s);
        EXPECT_EQ(SgsShapeVerify(s), SG_SELF_INTERSECTING);
        EXPECT_TRUE(stored(s) == before);
        // With the mark: the rings it is made of, nested by the builder.
        Shape marked(ref);
        ASSERT_EQ(SgShapeDuplicate(s, marked), SG_SUCCESS);
        ASSERT_EQ(SgShapeSetInclusionsAreRings(marked, 1), SG_SUCCESS);
        ASSERT_EQ(SgsShapeVerify(marked), SG_SUCCESS);
        int32_t parts = 0, subs = 0;
        SgShapeGetNumParts(marked, &parts, &subs);
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(subs, c.subs);
        EXPECT_NEAR(area(marked), c.area, 1e-9);
        // The same by the explicit split, which says it split.
        int32_t changed = 0;
        ASSERT_EQ(SgShapeInclusionsToRings(s, &changed), SG_SUCCESS);
        EXPECT_EQ(changed, 1);
        EXPECT_EQ(SgShapeIsEqual(s, marked), 1);
        EXPECT_EQ(SgsShapeVerify(s), SG_SUCCESS);
    }
    // A hole touching its shell at a vertex is already rings: joined, not split.
    Shape touching(ref), apart(ref);
    ASSERT_EQ(makePolygon(touching, {square, {{5, 0}, {7, 3}, {3, 3}, {5, 0}}}), SG_SUCCESS);
    ASSERT_EQ(makePolygon(apart, {square, {{5, 1}, {7, 3}, {3, 3}, {5, 1}}}), SG_SUCCESS);
    EXPECT_EQ(SgShapeHasJoinedRings(touching), 1);
    EXPECT_EQ(SgShapeHasJoinedRings(apart), 0);
    int32_t changed = -1;
    EXPECT_EQ(SgShapeInclusionsToRings(touching, &changed), SG_SUCCESS);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(subparts(touching), 2);
    // Not polygons, or no handle.
    Shape pts(ref);
    ASSERT_EQ(makePoints(pts, {{1, 1}, {1, 1}}), SG_SUCCESS);
    EXPECT_EQ(SgShapeHasJoinedRings(pts), 0);
    EXPECT_EQ(SgShapeHasJoinedRings(nullptr), 0);
    EXPECT_EQ(SgShapeSetInclusionsAreRings(nullptr, 1), SG_INVALID_SHAPE_OBJECT);
}

TEST(ShapegeomRings, TrustedRingsTakeTheirRolesFromTheirTurn) {
    CoordRef ref;
    // A clockwise shell, a counter-clockwise ring after it (a hole, even
    // outside the shell: trusted is not checked), an open clockwise ring (a
    // second shell, closed), and a ring with no area (dropped).
    const Bytes b = polygonBuffer({{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                   {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}},
                                   {{20, 0}, {20, 5}, {25, 5}, {25, 0}},
                                   {{30, 0}, {31, 1}, {32, 2}, {30, 0}}});
    Shape s(ref);
    ASSERT_EQ(SgShapePolygonFromTrustedBinary(b.data(), static_cast<int32_t>(b.size()),
                                              SG_BYTE_ORDER_LITTLE, s),
              SG_SUCCESS);
    const ReadBack r = readBack(s);
    ASSERT_EQ(r.parts, (std::vector<int32_t>{0, 2}));
    ASSERT_EQ(r.subparts.size(), 3u);
    EXPECT_EQ(r.ring(2).size(), 5u);
    EXPECT_NEAR(area(s), 100 - 4 + 25, 1e-9);
    // A leading counter-clockwise ring is a shell given backwards.
    const Bytes back = polygonBuffer({{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}});
    Shape t(ref);
    ASSERT_EQ(SgShapePolygonFromTrustedBinary(back.data(), static_cast<int32_t>(back.size()),
                                              SG_BYTE_ORDER_LITTLE, t),
              SG_SUCCESS);
    EXPECT_NEAR(area(t), 100, 1e-9);
    // Nothing with area.
    const Bytes flat = polygonBuffer({{{0, 0}, {1, 1}, {2, 2}, {0, 0}}});
    EXPECT_EQ(SgShapePolygonFromTrustedBinary(flat.data(), static_cast<int32_t>(flat.size()),
                                              SG_BYTE_ORDER_LITTLE, t),
              SG_ZERO_AREA_POLYGON);
    EXPECT_NEAR(area(t), 100, 1e-9);
}

TEST(ShapegeomRecords, VerifyNormalisesAndInitAndSetActiveMakeLiveShapes) {
    CoordRef ref, other(0, 0, 50, 50);
    // Rings given in the wrong turn and order, set without checks: verified,
    // the shape is the one the builder makes.
    Shape raw(ref), built(ref);
    ASSERT_EQ(makePolygon(built, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                                  {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}}}),
              SG_SUCCESS);
    SG_SYSTEM_VIEW v;
    ASSERT_EQ(SgsShapeGetSystem(built, &v), SG_SUCCESS);
    std::vector<int64_t> xy(v.xy, v.xy + 2 * v.numPoints);
    // Hole first and clockwise, then the shell counter-clockwise, as two parts.
    std::vector<int64_t> swapped;
    for (int i = 9; i >= 5; --i)
        swapped.insert(swapped.end(), {xy[2 * i], xy[2 * i + 1]});
    for (int i = 4; i >= 0; --i)
        swapped.insert(swapped.end(), {xy[2 * i], xy[2 * i + 1]});
    const int32_t parts[] = {0, 1}, subs[] = {0, 5};
    SG_SYSTEM_VIEW w = v;
    w.entity = SG_SHAPE_MULTI_AREA;
    w.numParts = 2;
    w.parts = parts;
    w.subparts = subs;
    w.xy = swapped.data();
    ASSERT_EQ(SgsShapeSetSystem(raw, &w), SG_SUCCESS);
    EXPECT_FALSE(stored(raw) == stored(built));
    SgShapeSetReadOnly(raw, 1);
    EXPECT_EQ(SgsShapeVerify(raw), SG_SUCCESS); // read only: checked, not changed
    EXPECT_FALSE(stored(raw) == stored(built));
    SgShapeSetReadOnly(raw, 0);
    EXPECT_EQ(SgsShapeVerify(raw), SG_SUCCESS);
    EXPECT_TRUE(stored(raw) == stored(built));

    // Init: a new shape for a null handle, an existing one emptied onto ref.
    SG_SHAPE s = nullptr;
    ASSERT_EQ(SgsShapeInit(other, &s), SG_SUCCESS);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(SgShapeIsNil(s));
    ASSERT_EQ(makePoints(s, {{1, 1}}), SG_SUCCESS);
    SgShapeSetReadOnly(s, 1);
    ASSERT_EQ(SgsShapeInit(ref, &s), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(s));
    EXPECT_FALSE(SgShapeIsReadOnly(s));
    SG_COORDREF got = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&got), SG_SUCCESS);
    ASSERT_EQ(SgShapeGetCoordRef(s, got), SG_SUCCESS);
    EXPECT_TRUE(SgCoordRefIsEqual(got, ref));
    SgCoordRefFree(got);
    EXPECT_EQ(SgsShapeInit(ref, nullptr), SG_INVALID_POINTER);
    // SetActive: a live shape stays as it is; a null handle gets a new shape.
    ASSERT_EQ(makePoints(s, {{2, 2}}), SG_SUCCESS);
    SG_SHAPE same = s;
    EXPECT_EQ(SgsShapeSetActive(&s), SG_SUCCESS);
    EXPECT_EQ(s, same);
    EXPECT_EQ(numPoints(s), 1);
    SG_SHAPE fresh = nullptr;
    ASSERT_EQ(SgsShapeSetActive(&fresh), SG_SUCCESS);
    EXPECT_EQ(SgsShapeIsActive(fresh), 1);
    EXPECT_TRUE(SgShapeIsNil(fresh));
    EXPECT_EQ(SgsShapeSetActive(nullptr), SG_INVALID_POINTER);
    SgShapeFree(fresh);
    SgShapeFree(s);
}

// The blob writers: each value in the library's byte order, least
// significant byte first, the position behind it returned.
TEST(ShapegeomRecords, PutIntegerAndDoubleWriteLittleEndianAndAdvance) {
    unsigned char b[12] = {0};
    unsigned char* p = SgPutInteger(b, -2);
    ASSERT_EQ(p, b + 4);
    const unsigned char minus_two[4] = {0xfe, 0xff, 0xff, 0xff};
    EXPECT_EQ(std::memcmp(b, minus_two, 4), 0);
    p = SgPutDouble(p, 1.5);
    ASSERT_EQ(p, b + 12);
    const unsigned char one_and_a_half[8] = {0, 0, 0, 0, 0, 0, 0xf8, 0x3f};
    EXPECT_EQ(std::memcmp(b + 4, one_and_a_half, 8), 0);
    EXPECT_EQ(SgPutInteger(nullptr, 1), nullptr);
    EXPECT_EQ(SgPutDouble(nullptr, 1), nullptr);
}

// The pattern method: the matrix the comparison fills satisfies a filter's
// relation text, given compiled or as it is, as the engine's own relate test
// says.
TEST(ShapegeomSearchRelation, TextsAreEvaluatedCompiledOrAsGiven) {
    CoordRef ref;
    Shape filter(ref), inside(ref), across(ref);
    ASSERT_EQ(SgShapeFromText(0, "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", filter), SG_SUCCESS);
    ASSERT_EQ(SgShapeFromText(0, "LINESTRING (2 2, 5 5)", inside), SG_SUCCESS);
    ASSERT_EQ(SgShapeFromText(0, "LINESTRING (5 5, 15 5)", across), SG_SUCCESS);
    Search search(filter, 16);
    struct Case {
        SG_SHAPE shape;
        const char* text;
        int expected;
    } cases[] = {
        {inside, "T*****FF*", 1}, // the filter contains it
        {across, "T*****FF*", 0},
        {across, "RELATE(T********)", 1}, // interiors meet
        {inside, " FF*FF**** ", 0},       // disjoint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t matrix[9];
        int32_t mask = 0;
        ASSERT_EQ(SgsSrchComp(search.search, c.shape, 16, &mask, matrix, 0), SG_SUCCESS);
        char* code = nullptr;
        ASSERT_EQ(SgCompareCompile(c.text, &code), SG_SUCCESS);
        EXPECT_EQ(SgEvaluateRelation(SG_SHAPE_AREA, SG_SHAPE_LINE, mask, matrix, code), c.expected);
        std::free(code);
        EXPECT_EQ(SgEvaluateRelation(SG_SHAPE_AREA, SG_SHAPE_LINE, mask, matrix, c.text),
                  c.expected);
    }
    const int32_t matrix[9] = {1, -1, -1, 0, -1, -1, 2, 1, 2};
    EXPECT_EQ(SgEvaluateRelation(0, 0, 0, matrix, "T*X******"), SG_SCL_SYNTAX_ERROR);
    EXPECT_EQ(SgEvaluateRelation(0, 0, 0, matrix, "T*"), SG_SCL_SYNTAX_ERROR);
}

// A rectangle filter answers the common-point methods from its sides, on a
// shape or on its stored points alone: the same answers as the shapes'
// own disjointness, for random points, lines and polygons (with a hole,
// around the rectangle or within it), and the same envelope decisions as
// the exact comparison.
TEST(ShapegeomBoxSearch, ARectangleAnswersAsTheShapesRelate) {
    CoordRef ref;
    Shape box(ref);
    const SG_ENVELOPE rect{20, 30, 60, 50};
    ASSERT_EQ(SgShapeGenerateRectangle(&rect, box), SG_SUCCESS);
    std::mt19937 rng(3535);
    std::uniform_real_distribution<double> at(0, 80), size(0, 40);
    int answers[2] = {0, 0};
    for (int32_t method : {2, 5, 6}) {
        Search search(box, method);
        for (int i = 0; i < 300; ++i) {
            SCOPED_TRACE("method " + std::to_string(method) + " shape " + std::to_string(i));
            Shape s(ref);
            const double x = std::round(at(rng)), y = std::round(at(rng));
            const double w = std::round(size(rng)) + 1, h = std::round(size(rng)) + 1;
            int rc = SG_SUCCESS;
            switch (i % 5) {
            case 0:
                rc = makePoints(s, {{x, y}, {x + w, y + h}});
                break;
            case 1:
                rc = makeLine(s, {{{x, y}, {x + w, y + h}, {x + w, y}}, {{x, y + h}, {x + 1, y}}});
                break;
            case 2:
                rc = makePolygon(s, {{{x, y}, {x, y + h}, {x + w, y}, {x, y}}});
                break;
            case 3: // a frame whose hole may hold the rectangle
                rc = makePolygon(s, {{{x - 40, y - 40},
                                      {x - 40, y + h + 40},
                                      {x + w + 40, y + h + 40},
                                      {x + w + 40, y - 40},
                                      {x - 40, y - 40}},
                                     {{x - 20, y - 20},
                                      {x + w + 20, y - 20},
                                      {x + w + 20, y + h + 20},
                                      {x - 20, y + h + 20},
                                      {x - 20, y - 20}}});
                break;
            default: // on the rectangle's sides and corners
                rc = makeLine(s, {{{std::round(x / 20) * 20, 50}, {std::round(x / 20) * 20, 70}}});
            }
            ASSERT_EQ(rc, SG_SUCCESS);
            const int expected = SgShapeIsDisjoint(box, s) ? SG_FAILURE : SG_SUCCESS;
            ++answers[expected == SG_SUCCESS];
            EXPECT_EQ(SgsSrchComp(search.search, s, method, nullptr, nullptr, 0), expected);
            SG_SYSTEM_VIEW v;
            ASSERT_EQ(SgsShapeGetSystem(s, &v), SG_SUCCESS);
            const std::vector<int64_t> xy = storedPairs(s);
            const int32_t n = static_cast<int32_t>(xy.size() / 2);
            EXPECT_EQ(
                SgsBoxSrchPoints(search.search, ref, method, v.entity, n, xy.data(), INT64_MIN),
                expected);
            int64_t e[4];
            ASSERT_EQ(SgsNvelop(s, e), SG_SUCCESS);
            const int d = SgsEnvSect(search.search, e, method);
            if (d == SG_ENVELOPE_EXCLUDES) {
                EXPECT_EQ(expected, SG_FAILURE);
            }
            if (d == SG_ENVELOPE_PROVES) {
                EXPECT_EQ(expected, SG_SUCCESS);
            }
        }
    }
    EXPECT_GT(answers[0], 0);
    EXPECT_GT(answers[1], 0);
    // Other filters and methods are left to the full comparison.
    Shape triangle(ref);
    ASSERT_EQ(makePolygon(triangle, {{{0, 0}, {0, 10}, {10, 0}, {0, 0}}}), SG_SUCCESS);
    const int64_t pt[2] = {1, 1};
    Search tri(triangle, 2), within(box, 10);
    EXPECT_EQ(SgsBoxSrchPoints(tri.search, ref, 2, SG_SHAPE_POINT, 1, pt, INT64_MIN),
              SG_ENVELOPE_UNDECIDED);
    EXPECT_EQ(SgsBoxSrchPoints(within.search, ref, 10, SG_SHAPE_POINT, 1, pt, INT64_MIN),
              SG_ENVELOPE_UNDECIDED);
    EXPECT_LT(SgsBoxSrchPoints(nullptr, ref, 2, SG_SHAPE_POINT, 1, pt, INT64_MIN), 0);
    EXPECT_EQ(SgsBoxSrchPoints(tri.search, ref, 2, SG_SHAPE_POINT, 1, nullptr, INT64_MIN),
              SG_INVALID_POINTER);
}

// A rectangle filter's engine form is made on first need: every method,
// with and without the masks and matrix, and every envelope decision give
// what the same rectangle drawn with one more vertex (no rectangle to the
// search, made ready at once) gives.
TEST(ShapegeomBoxSearch, ARectangleMadeReadyLateAnswersAsAnyPolygon) {
    CoordRef ref;
    Shape box(ref), drawn(ref);
    const SG_ENVELOPE rect{20, 30, 60, 50};
    ASSERT_EQ(SgShapeGenerateRectangle(&rect, box), SG_SUCCESS);
    ASSERT_EQ(makePolygon(drawn, {{{20, 30}, {20, 50}, {40, 50}, {60, 50}, {60, 30}, {20, 30}}}),
              SG_SUCCESS);
    SG_SYSTEM_VIEW dv;
    ASSERT_EQ(SgsShapeGetSystem(drawn, &dv), SG_SUCCESS);
    ASSERT_EQ(dv.numPoints, 6);
    std::mt19937 rng(3536);
    std::uniform_real_distribution<double> at(0, 80), size(0, 40);
    for (int32_t method : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15}) {
        Search late(box, method), early(drawn, method);
        for (int i = 0; i < 40; ++i) {
            SCOPED_TRACE("method " + std::to_string(method) + " shape " + std::to_string(i));
            Shape s(ref);
            const double x = std::round(at(rng)), y = std::round(at(rng));
            const double w = std::round(size(rng)) + 1, h = std::round(size(rng)) + 1;
            const int rc = i % 3 == 0 ? makePoints(s, {{x, y}})
                           : i % 3 == 1
                               ? makeLine(s, {{{x, y}, {x + w, y + h}}})
                               : makePolygon(s, {{{x, y}, {x, y + h}, {x + w, y + h}, {x, y}}});
            ASSERT_EQ(rc, SG_SUCCESS);
            for (int32_t masks : {0, 1}) {
                int32_t m1 = 0, m2 = 0, x1[9] = {}, x2[9] = {};
                EXPECT_EQ(SgsSrchComp(late.search, s, method, &m1, x1, masks),
                          SgsSrchComp(early.search, s, method, &m2, x2, masks));
                EXPECT_EQ(m1, m2);
                EXPECT_TRUE(std::equal(x1, x1 + 9, x2));
            }
            int64_t e[4];
            ASSERT_EQ(SgsNvelop(s, e), SG_SUCCESS);
            const int d = SgsEnvSect(late.search, e, method);
            const int exact = SgsSrchComp(early.search, s, method, nullptr, nullptr, 0);
            if (d == SG_ENVELOPE_EXCLUDES) {
                EXPECT_EQ(exact, SG_FAILURE);
            }
            if (d == SG_ENVELOPE_PROVES) {
                EXPECT_EQ(exact, SG_SUCCESS);
            }
        }
    }
}
