/*
 * Compares the library's relation matrix, relation bits and prepared interior test with the
 * answers GEOS gives for the same geometries. The table test parses each text twice, into a
 * library shape and into an engine geometry; the random test builds the engine geometry from the
 * shape's own grid coordinates. The full relation, held to the engine there, then serves as the
 * yardstick for the prepared test. The other tests fix the error codes, the results for empty
 * shapes and the rule that a changed shape is not answered from an earlier form.
 */
#include <gtest/gtest.h>

#define GEOS_USE_ONLY_R_API
#include <geos_c.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sgshapeops.h"
#include "sgtesthelp.h"

using namespace sgtest;

namespace {

// Owns one engine context, which must outlive the geometries made through it, since destroying
// them needs the same handle. The geometry from read belongs to the caller and is null when the
// text does not parse; the reader lives only for the one call.
struct Geos {
    GEOSContextHandle_t h = GEOS_init_r();
    ~Geos() { GEOS_finish_r(h); }
    GEOSGeometry* read(const std::string& wkt) {
        GEOSWKTReader* r = GEOSWKTReader_create_r(h);
        GEOSGeometry* g = GEOSWKTReader_read_r(h, r, wkt.c_str());
        GEOSWKTReader_destroy_r(h, r);
        return g;
    }
};

// The table tests pair every entry with every entry, itself included, so a new row adds a pair in
// both orders with each old one. The sixth row repeats the first, which gives equal shapes from
// separate rows. Coordinates run from -2 to 30, inside the -10 to 40 reference of those tests.
const char* const kShapes[] = {
    "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
    "POLYGON ((2 2, 2 6, 6 6, 6 2, 2 2))",
    "POLYGON ((4 0, 4 4, 8 4, 8 0, 4 0))",
    "POLYGON ((1 1, 1 2, 2 2, 2 1, 1 1))",
    "POLYGON ((4 4, 4 8, 8 8, 8 4, 4 4))",
    "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
    "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0), (1 1, 3 1, 3 3, 1 3, 1 1))",
    "POLYGON ((20 20, 20 21, 21 21, 21 20, 20 20))",
    "MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((3 3, 3 5, 5 5, 5 3, 3 3)))",
    "LINESTRING (-2 2, 6 2)",
    "LINESTRING (0 0, 4 0)",
    "LINESTRING (1 1, 3 3)",
    "LINESTRING (0 4, 4 0)",
    "LINESTRING (2 2, 5 5)",
    "MULTILINESTRING ((0 0, 2 0), (10 10, 12 12))",
    "POINT (2 2)",
    "POINT (0 2)",
    "POINT (30 30)",
    "MULTIPOINT ((1 1), (30 30))",
    "MULTIPOINT ((2 2), (0 2))",
};

} // namespace

// The relation bits and the matrix agree with the geometry engine's own
// predicates on the same input, for every ordered pair of the table.
TEST(SgShapeFindRelation, AgreesWithTheEnginesPredicates) {
    Geos g;
    CoordRef r(-10, -10, 40, 40);
    for (const char* wa : kShapes) {
        for (const char* wb : kShapes) {
            SCOPED_TRACE(std::string(wa) + " / " + wb);
            Shape a(r), b(r);
            ASSERT_EQ(fromWkt(wa, a), SG_SUCCESS);
            ASSERT_EQ(fromWkt(wb, b), SG_SUCCESS);
            // Nine cells, row by row: interior, boundary and exterior of a against those of b. A
            // cell holds the dimension of the common part, 0 to 2, or a negative number when there
            // is none.
            int32_t m[9] = {0}, rel = 0;
            ASSERT_EQ(SgShapeFindRelation(a, b, m, &rel), SG_SUCCESS);

            GEOSGeometry* ga = g.read(wa);
            GEOSGeometry* gb = g.read(wb);
            ASSERT_TRUE(ga && gb);
            char* text = GEOSRelate_r(g.h, ga, gb);
            std::string expected = text;
            GEOSFree_r(g.h, text);
            std::string got;
            // Spells the matrix as the engine does, so one string comparison covers all nine
            // cells: for two equal squares 2, -1, -1, -1, 1, -1, -1, -1, 2 becomes 2FFF1FFF2.
            for (int i = 0; i < 9; ++i)
                got += m[i] < 0 ? 'F' : static_cast<char>('0' + m[i]);
            EXPECT_EQ(got, expected);

            // The engine's predicates return a char, 1 for true, 0 for false and 2 for an
            // exception, hence the comparison with 1 below instead of a plain truth test.
            struct Bit {
                int32_t bit;
                char want;
                const char* name;
            } bits[] = {
                {SG_REL_DISJOINT, GEOSDisjoint_r(g.h, ga, gb), "disjoint"},
                {SG_REL_TOUCH, GEOSTouches_r(g.h, ga, gb), "touch"},
                {SG_REL_OVERLAP, GEOSOverlaps_r(g.h, ga, gb), "overlap"},
                {SG_REL_CROSS, GEOSCrosses_r(g.h, ga, gb), "cross"},
                {SG_REL_WITHIN, GEOSWithin_r(g.h, ga, gb), "within"},
                {SG_REL_CONTAINS, GEOSContains_r(g.h, ga, gb), "contains"},
                {SG_REL_EQUAL, GEOSEquals_r(g.h, ga, gb), "equal"},
                {SG_REL_INTERIOR_INTERSECT, GEOSRelatePattern_r(g.h, ga, gb, "T********"),
                 "interiors"},
                {SG_REL_INTERSECT, GEOSIntersects_r(g.h, ga, gb), "intersect"},
                {SG_REL_COVERS, GEOSCovers_r(g.h, ga, gb), "covers"},
                {SG_REL_COVERED_BY, GEOSCoveredBy_r(g.h, ga, gb), "covered by"},
            };
            for (const Bit& bit : bits)
                EXPECT_EQ((rel & bit.bit) != 0, bit.want == 1) << bit.name;
            GEOSGeom_destroy_r(g.h, ga);
            GEOSGeom_destroy_r(g.h, gb);
        }
    }
}

// Polygons of one wavy ring each, in every placement (crossing, one inside
// the other, apart, one ring run twice, rings of a square grid sharing
// edges and corners): the matrix is the engine's for the shapes' own grid
// coordinates.
TEST(SgShapeFindRelation, RingPolygonsAgreeWithTheEngineOnTheGrid) {
    Geos g;
    CoordRef r(-400, -400, 400, 400);
    std::mt19937 rng(66);
    std::uniform_real_distribution<double> u(0, 1);
    // Makes a closed clockwise ring whose radius swings by the fraction depth, lobes times per
    // turn. Depth stays below 0.3 in the calls here, so the radius remains positive and an
    // unsnapped ring winds once around its center without crossing itself.
    auto wavy = [&](double cx, double cy, double radius, int n, int lobes, double depth,
                    double turn, bool snapped) {
        std::vector<SG_POINT> p;
        for (int i = 0; i < n; ++i) {
            const double a = turn - 2 * M_PI * i / n;
            const double rr = radius * (1 + depth * std::sin(lobes * a));
            SG_POINT q{cx + rr * std::cos(a), cy + rr * std::sin(a)};
            // Rounding to multiples of 10 puts the corners of both rings on one coarse lattice,
            // 43.2 going to 40 and 47 to 50, so shared corners and edges become likely.
            if (snapped)
                q = {std::round(q.x / 10) * 10, std::round(q.y / 10) * 10};
            p.push_back(q);
        }
        // The first point is copied, not computed again for i equal to n, because rounding in sine
        // and cosine could leave the ring slightly open.
        p.push_back(p.front());
        return p;
    };
    // Builds the engine's polygon from the coordinates the shape holds after conversion to its
    // grid. With the input doubles, a tiny rounding shift could turn a touch into a crossing and
    // make the matrices differ. All points go into one ring, so this suits only polygons without
    // holes or further parts.
    auto engineOf = [&](SG_SHAPE s) {
        SG_SYSTEM_VIEW v{};
        EXPECT_EQ(SgsShapeGetSystem(s, &v), SG_SUCCESS);
        std::vector<double> xy(v.xy, v.xy + 2 * v.numPoints);
        // The ring takes over the sequence and the polygon takes over the ring, so the caller
        // destroys only the polygon.
        GEOSCoordSequence* seq =
            GEOSCoordSeq_copyFromBuffer_r(g.h, xy.data(), static_cast<unsigned>(v.numPoints), 0, 0);
        return GEOSGeom_createPolygon_r(g.h, GEOSGeom_createLinearRing_r(g.h, seq), nullptr, 0);
    };
    int seen[4] = {0, 0, 0, 0}; // crossing, within, containing, apart
    for (int round = 0; round < 600; ++round) {
        const int kind = round % 6;
        const bool snapped = kind == 5; // coarse vertices: shared corners and edges
        const int n = 8 + static_cast<int>(u(rng) * 120);
        const double ra = 40 + 120 * u(rng);
        auto pa =
            wavy(0, 0, ra, n, 1 + static_cast<int>(u(rng) * 9), 0.3 * u(rng), u(rng) * 6, snapped);
        std::vector<SG_POINT> pb;
        if (kind == 4) {
            pb = pa; // the same ring, or the same ring moved along a little
            const double dx = std::round(u(rng) * 3) * 10, dy = std::round(u(rng) * 3) * 10;
            for (SG_POINT& q : pb)
                q = {q.x + dx, q.y + dy};
        } else {
            // far limits the distance between centers as a multiple of the summed radii. With both
            // radii 100, kind 0 stays under 60, kind 2 under 600, kinds 3 and 5 under 240. Kind 1
            // with ra 100 gets rb 30 and a distance under 6.5, which keeps the small ring near the
            // middle of the large one.
            const double far = kind == 0 ? 0.3 : kind == 1 ? 0.05 : kind == 2 ? 3 : 1.2;
            const double rb = kind == 1 ? ra * 0.3 : 40 + 120 * u(rng);
            const double a = u(rng) * 2 * M_PI, d = far * (ra + rb) * u(rng);
            pb = wavy(d * std::cos(a), d * std::sin(a), rb, 8 + static_cast<int>(u(rng) * 120),
                      1 + static_cast<int>(u(rng) * 9), 0.3 * u(rng), u(rng) * 6, snapped);
        }
        Shape sa(r), sb(r);
        // Kind 2 can put a center almost 960 away, well outside the 400 range, and a round whose
        // polygon is refused is skipped. The counts after the loop make sure that enough rounds of
        // each placement remain.
        if (SgShapeGeneratePolygon(static_cast<int32_t>(pa.size()), 1, nullptr, pa.data(), nullptr,
                                   nullptr, sa) != SG_SUCCESS ||
            SgShapeGeneratePolygon(static_cast<int32_t>(pb.size()), 1, nullptr, pb.data(), nullptr,
                                   nullptr, sb) != SG_SUCCESS)
            continue;
        for (int order = 0; order < 2; ++order) {
            SG_SHAPE x = order ? sb.shape : sa.shape, y = order ? sa.shape : sb.shape;
            SCOPED_TRACE("round " + std::to_string(round) + " order " + std::to_string(order));
            int32_t m[9] = {0}, rel = 0;
            ASSERT_EQ(SgShapeFindRelation(x, y, m, &rel), SG_SUCCESS);
            GEOSGeometry* gx = engineOf(x);
            GEOSGeometry* gy = engineOf(y);
            ASSERT_TRUE(gx && gy);
            char* text = GEOSRelate_r(g.h, gx, gy);
            const std::string expected = text;
            GEOSFree_r(g.h, text);
            std::string got;
            for (int i = 0; i < 9; ++i)
                got += m[i] < 0 ? 'F' : static_cast<char>('0' + m[i]);
            EXPECT_EQ(got, expected);
            const struct {
                int32_t bit;
                char want;
            } bits[] = {
                {SG_REL_DISJOINT, GEOSDisjoint_r(g.h, gx, gy)},
                {SG_REL_TOUCH, GEOSTouches_r(g.h, gx, gy)},
                {SG_REL_OVERLAP, GEOSOverlaps_r(g.h, gx, gy)},
                {SG_REL_WITHIN, GEOSWithin_r(g.h, gx, gy)},
                {SG_REL_CONTAINS, GEOSContains_r(g.h, gx, gy)},
                {SG_REL_EQUAL, GEOSEquals_r(g.h, gx, gy)},
                {SG_REL_COVERS, GEOSCovers_r(g.h, gx, gy)},
                {SG_REL_COVERED_BY, GEOSCoveredBy_r(g.h, gx, gy)},
            };
            for (const auto& bit : bits)
                EXPECT_EQ((rel & bit.bit) != 0, bit.want == 1) << expected << " " << bit.bit;
            // Counts the clear-cut placements, where boundaries cross at points or do not meet at
            // all; equal rings and shared edges match none of them. A ring strictly inside another
            // adds one to seen[1] in one order and one to seen[2] in the other.
            if (expected == "212101212")
                ++seen[0];
            else if (expected == "2FF1FF212")
                ++seen[1];
            else if (expected == "212FF1FF2")
                ++seen[2];
            else if (expected == "FF2FF1212")
                ++seen[3];
            GEOSGeom_destroy_r(g.h, gx);
            GEOSGeom_destroy_r(g.h, gy);
        }
    }
    // Every placement came up.
    for (int k = 0; k < 4; ++k)
        EXPECT_GT(seen[k], 10) << k;
}

TEST(SgShapeFindRelation, NilAndBadArguments) {
    CoordRef r(0, 0, 10, 10), other(0, 0, 1000, 1000);
    Shape a(r), nil(r), far(other);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", a), SG_SUCCESS);
    int32_t m[9] = {0}, rel = 0;
    ASSERT_EQ(SgShapeFindRelation(a, nil, m, &rel), SG_SUCCESS);
    EXPECT_EQ(rel & (SG_REL_DISJOINT | SG_REL_INTERIOR_INTERSECT | SG_REL_INTERSECT),
              SG_REL_DISJOINT);
    // An empty operand has no interior to meet, but the two exteriors still share area.
    EXPECT_EQ(m[0], -1);
    EXPECT_EQ(m[8], 2);
    // far has no points either, so the references are compared even when a shape is empty.
    EXPECT_EQ(SgShapeFindRelation(a, far, m, &rel), SG_INCOMPATIBLE_COORDREFS);
    EXPECT_EQ(SgShapeFindRelation(a, a, nullptr, &rel), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeFindRelation(a, a, m, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeFindRelation(nullptr, a, m, &rel), SG_INVALID_SHAPE_OBJECT);
}

// A prepared shape answers whether the interiors meet as the full relation
// does, for every ordered pair of the table, and keeps its own copy: the
// shape it was made from may change or go.
TEST(SgPreparedInteriorsMeet, AgreesWithTheFullRelation) {
    CoordRef r(-10, -10, 40, 40);
    for (const char* wa : kShapes) {
        Shape a(r);
        ASSERT_EQ(fromWkt(wa, a), SG_SUCCESS);
        SG_PREPARED p = nullptr;
        ASSERT_EQ(SgPreparedCreate(a, &p), SG_SUCCESS);
        // Replaces the source after preparing. The new point lies away from every table entry, so
        // a prepared form that still read from a would report no meeting for every b.
        ASSERT_EQ(fromWkt("POINT (35 35)", a), SG_SUCCESS);
        for (const char* wb : kShapes) {
            SCOPED_TRACE(std::string(wa) + " / " + wb);
            Shape original(r), b(r);
            ASSERT_EQ(fromWkt(wa, original), SG_SUCCESS);
            ASSERT_EQ(fromWkt(wb, b), SG_SUCCESS);
            int32_t m[9] = {0}, rel = 0, meet = -1;
            ASSERT_EQ(SgShapeFindRelation(original, b, m, &rel), SG_SUCCESS);
            ASSERT_EQ(SgPreparedInteriorsMeet(p, b, &meet), SG_SUCCESS);
            EXPECT_EQ(meet, (rel & SG_REL_INTERIOR_INTERSECT) ? 1 : 0);
        }
        EXPECT_EQ(SgPreparedFree(p), SG_SUCCESS);
    }
}

TEST(SgPreparedInteriorsMeet, NilAndBadArguments) {
    CoordRef r(0, 0, 10, 10), other(0, 0, 1000, 1000);
    Shape a(r), nil(r), far(other);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", a), SG_SUCCESS);
    ASSERT_EQ(fromWkt("POINT (1 1)", far), SG_SUCCESS);
    SG_PREPARED p = nullptr, empty = nullptr;
    ASSERT_EQ(SgPreparedCreate(a, &p), SG_SUCCESS);
    ASSERT_EQ(SgPreparedCreate(nil, &empty), SG_SUCCESS);
    int32_t meet = -1;
    EXPECT_EQ(SgPreparedInteriorsMeet(p, nil, &meet), SG_SUCCESS);
    EXPECT_EQ(meet, 0);
    EXPECT_EQ(SgPreparedInteriorsMeet(empty, a, &meet), SG_SUCCESS);
    EXPECT_EQ(meet, 0);
    EXPECT_EQ(SgPreparedInteriorsMeet(p, far, &meet), SG_INCOMPATIBLE_COORDREFS);
    EXPECT_EQ(SgPreparedInteriorsMeet(p, a, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgPreparedInteriorsMeet(nullptr, a, &meet), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgPreparedInteriorsMeet(p, nullptr, &meet), SG_INVALID_SHAPE_OBJECT);
    // none starts as a live handle to show that a failed create sets the output to null. It is
    // only a copy of the pointer; p still refers to the prepared shape and is freed below.
    SG_PREPARED none = p;
    EXPECT_EQ(SgPreparedCreate(nullptr, &none), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(SgPreparedCreate(a, nullptr), SG_INVALID_POINTER);
    // Null is accepted here, unlike in SgShapeFree, which answers it with SG_INVALID_SHAPE_OBJECT.
    EXPECT_EQ(SgPreparedFree(nullptr), SG_SUCCESS);
    EXPECT_EQ(SgPreparedFree(empty), SG_SUCCESS);
    EXPECT_EQ(SgPreparedFree(p), SG_SUCCESS);
}

// Operations keep the engine form of their operands between calls; every
// change of a shape (made anew, copied over, emptied, an overlay written
// into it) is seen by the next relation and overlay.
TEST(SgShapeFindRelation, ChangedShapesAreSeenByTheNextOperation) {
    CoordRef r(-10, -10, 20, 20);
    Shape a(r), b(r), c(r);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", a), SG_SUCCESS);
    ASSERT_EQ(fromWkt("POLYGON ((10 10, 10 12, 12 12, 12 10, 10 10))", b), SG_SUCCESS);
    int32_t m[9], rel = 0;
    auto relation = [&](SG_SHAPE x, SG_SHAPE y) {
        EXPECT_EQ(SgShapeFindRelation(x, y, m, &rel), SG_SUCCESS);
        return rel;
    };
    EXPECT_TRUE(relation(a, b) & SG_REL_DISJOINT);
    // The new square reaches (11 11) and shares the area from 10 to 11 with b; a form kept from
    // the first call would still say disjoint.
    ASSERT_EQ(fromWkt("POLYGON ((2 2, 2 11, 11 11, 11 2, 2 2))", a), SG_SUCCESS);
    EXPECT_TRUE(relation(a, b) & SG_REL_INTERIOR_INTERSECT);
    ASSERT_EQ(SgShapeDuplicate(b, a), SG_SUCCESS);
    EXPECT_TRUE(relation(a, b) & SG_REL_EQUAL);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 1, 1 1, 1 0, 0 0))", c), SG_SUCCESS);
    ASSERT_EQ(SgShapeUnion(c, b, a), SG_SUCCESS); // a becomes c united with b
    EXPECT_NEAR(area(a), 5, 1e-9);
    EXPECT_TRUE(relation(a, c) & SG_REL_CONTAINS);
    ASSERT_EQ(SgShapeDifference(a, c, a), SG_SUCCESS); // written into an operand
    EXPECT_NEAR(area(a), 4, 1e-9);
    EXPECT_TRUE(relation(a, c) & SG_REL_DISJOINT);
    ASSERT_EQ(SgShapeMakeNil(a), SG_SUCCESS);
    EXPECT_TRUE(relation(a, b) & SG_REL_DISJOINT);
    // The farthest corner of b, (12 12), lies about 15.6 from the corner (1 1) of c, so a buffer
    // of 20 covers all of b.
    ASSERT_EQ(SgShapeGenerateBuffer(c, 20, 100000, a), SG_SUCCESS);
    EXPECT_TRUE(relation(a, b) & SG_REL_CONTAINS);
}
