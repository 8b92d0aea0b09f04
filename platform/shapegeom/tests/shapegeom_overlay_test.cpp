/*
 * Checks intersection, clipping, union and difference of shapes by type, area, length and point
 * count instead of by exact vertices, so a result may start its rings anywhere. Tables of WKT
 * inputs are parsed onto one shared grid per test, run through the operation and read back for
 * measuring. Polygon results from the tables also go through one helper that checks ring direction
 * part by part. Further checks cover refusals by code, nil operands, a result that is also an
 * operand, and the rounding of new points to the grid.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sgtesthelp.h"

using namespace sgtest;

namespace {

// rb.parts[p] is the index of the first ring of part p, and a part ends where the next begins or,
// for the last, at the ring count. With parts {0, 2} and three rings, ring 0 is a shell, ring 1
// its hole and ring 2 the second shell. signedArea is negative for clockwise rings.
void expectOriented(SG_SHAPE s) {
    ReadBack rb = readBack(s);
    for (size_t p = 0; p < rb.parts.size(); ++p) {
        size_t first = rb.parts[p];
        size_t end = p + 1 < rb.parts.size() ? rb.parts[p + 1] : rb.subparts.size();
        for (size_t k = first; k < end; ++k) {
            if (k == first)
                EXPECT_LT(signedArea(rb.ring(k)), 0) << "shell clockwise";
            else
                EXPECT_GT(signedArea(rb.ring(k)), 0) << "hole counter-clockwise";
        }
    }
}

} // namespace

// Each case: two inputs, then the pieces expected in order (entity type and
// area or length or point count).
TEST(SgShapeIntersect, ReturnsEveryPieceHighestDimensionFirst) {
    struct Piece {
        int32_t type;
        double measure; // area, length or points
    };
    struct Case {
        const char* a;
        const char* b;
        // Order matters, as piece i is compared with result i. The numbers follow from the
        // coordinates: squares overlapping from 2 to 4 share 2 * 2 = 4, the bar cuts a 2 by 1
        // piece from each arm of the U for 4 in total, and the square with a hole keeps 16 - 4 =
        // 12. Points on the edge count, so (0 2) makes the second of two.
        std::vector<Piece> pieces;
    } cases[] = {
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((2 2, 2 6, 6 6, 6 2, 2 2))",
         {{SG_SHAPE_AREA, 4}}},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((1 1, 1 2, 2 2, 2 1, 1 1))",
         {{SG_SHAPE_AREA, 1}}},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((4 0, 4 4, 8 4, 8 0, 4 0))",
         {{SG_SHAPE_LINE, 4}}},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((4 4, 4 8, 8 8, 8 4, 4 4))",
         {{SG_SHAPE_POINT, 1}}},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "POLYGON ((10 10, 10 11, 11 11, 11 10, 10 10))",
         {}},
        // A U shape cut by a bar: two separate squares in one multi-area.
        {"POLYGON ((0 0, 0 6, 2 6, 2 2, 4 2, 4 6, 6 6, 6 0, 0 0))",
         "POLYGON ((-1 4, -1 5, 7 5, 7 4, -1 4))",
         {{SG_SHAPE_MULTI_AREA, 4}}},
        // An area piece and a separate touching corner.
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         "MULTIPOLYGON (((3 3, 3 5, 5 5, 5 3, 3 3)), ((-2 -2, -2 0, 0 0, 0 -2, -2 -2)))",
         {{SG_SHAPE_AREA, 1}, {SG_SHAPE_POINT, 1}}},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0), (1 1, 3 1, 3 3, 1 3, 1 1))",
         "POLYGON ((-1 -1, -1 5, 5 5, 5 -1, -1 -1))",
         {{SG_SHAPE_AREA, 12}}},
        {"LINESTRING (-2 2, 6 2)", "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", {{SG_SHAPE_LINE, 4}}},
        {"MULTIPOINT ((1 1), (9 9), (0 2))",
         "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))",
         {{SG_SHAPE_MULTI_POINT, 2}}},
        {"LINESTRING (0 0, 4 4)", "LINESTRING (0 4, 4 0)", {{SG_SHAPE_POINT, 1}}},
    };
    CoordRef r(-10, -10, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " x " + c.b);
        Shape a(r), b(r);
        ASSERT_EQ(fromWkt(c.a, a), SG_SUCCESS);
        ASSERT_EQ(fromWkt(c.b, b), SG_SUCCESS);
        ShapeArray out;
        ASSERT_EQ(SgShapeIntersect(a, b, &out.count, &out.shapes), SG_SUCCESS);
        // Has to stop the test on a mismatch, because the loop below uses i to index c.pieces.
        ASSERT_EQ(out.count, static_cast<int32_t>(c.pieces.size()));
        if (c.pieces.empty()) {
            EXPECT_EQ(out.shapes, nullptr);
        }
        for (int32_t i = 0; i < out.count; ++i) {
            int32_t type = -1;
            SgShapeGetType(out.shapes[i], &type);
            EXPECT_EQ(type, c.pieces[i].type) << i;
            double m = 0;
            if (SgShapeIsPolygon(out.shapes[i])) {
                m = area(out.shapes[i]);
                expectOriented(out.shapes[i]);
            } else if (SgShapeIsLine(out.shapes[i])) {
                SgShapeGetLength(out.shapes[i], 0, &m);
            } else {
                m = numPoints(out.shapes[i]);
            }
            EXPECT_NEAR(m, c.pieces[i].measure, 1e-9) << i;
        }
    }
}

TEST(SgShapeClip, KeepsTheShapesOwnDimension) {
    // In the case with a hole, the rectangle up to x = 5 keeps 5 * 10 = 50 and loses the 1 by 2
    // half of the hole, giving 48. A rectangle that only touches the polygon's edge, or has no
    // width, gives nil instead of a line, and the call still succeeds.
    struct Case {
        const char* shape;
        SG_ENVELOPE rect;
        int32_t type;
        double measure; // area, length or points; type 0 for nil
    } cases[] = {
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {5, 2, 20, 8}, SG_SHAPE_AREA, 30},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {-5, -5, 15, 15}, SG_SHAPE_AREA, 100},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {2, 2, 4, 4}, SG_SHAPE_AREA, 4},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {10, 0, 20, 10}, SG_SHAPE_NIL, 0},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {20, 20, 30, 30}, SG_SHAPE_NIL, 0},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (4 4, 6 4, 6 6, 4 6, 4 4))",
         {0, 0, 5, 10},
         SG_SHAPE_AREA,
         48},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {-1e30, -1e30, 1e30, 1e30}, SG_SHAPE_AREA, 100},
        {"LINESTRING (0 5, 10 5)", {2, 0, 4, 10}, SG_SHAPE_LINE, 2},
        {"LINESTRING (0 0, 10 0, 10 10, 0 10)", {-1, -1, 5, 11}, SG_SHAPE_MULTI_LINE, 10},
        {"MULTIPOINT ((1 1), (5 5), (9 9))", {1, 1, 5, 5}, SG_SHAPE_MULTI_POINT, 2},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0))", {5, 5, 5, 8}, SG_SHAPE_NIL, 0},
    };
    CoordRef r(-10, -10, 30, 30);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.shape << " by " << c.rect.minx << "," << c.rect.miny
                                          << "," << c.rect.maxx << "," << c.rect.maxy);
        Shape s(r), out(r);
        ASSERT_EQ(fromWkt(c.shape, s), SG_SUCCESS);
        ASSERT_EQ(SgShapeClip(s, &c.rect, out), SG_SUCCESS);
        int32_t type = -1;
        SgShapeGetType(out, &type);
        EXPECT_EQ(type, c.type);
        double m = 0;
        if (SgShapeIsPolygon(out)) {
            m = area(out);
            expectOriented(out);
        } else if (SgShapeIsLine(out)) {
            // Part 0 stands for the whole shape: the cut three-sided line leaves two runs of 5,
            // and the expected 10 is their sum.
            SgShapeGetLength(out, 0, &m);
        } else {
            m = numPoints(out);
        }
        EXPECT_NEAR(m, c.measure, 1e-9);
    }
    Shape s(r), out(r);
    SG_ENVELOPE inverted{5, 5, 1, 1};
    // s was never filled, yet the rectangle is still checked.
    EXPECT_EQ(SgShapeClip(s, &inverted, out), SG_INVALID_ENVELOPE);
    // Comparisons with NaN are false, so a plain test for min above max would not catch this one.
    SG_ENVELOPE nan{std::nan(""), 0, 1, 1};
    EXPECT_EQ(SgShapeClip(s, &nan, out), SG_INVALID_ENVELOPE);
    EXPECT_EQ(SgShapeClip(s, nullptr, out), SG_INVALID_POINTER);
}

TEST(SgShapeUnionDifference, AreasAndOrientation) {
    struct Case {
        const char* a;
        const char* b;
        // Overlap counts once in the union: 16 + 16 - 4 = 28, with 16 - 4 = 12 left by the
        // difference. Squares that share an edge merge into one part, while separate ones stay
        // two. In the last row the square fills the hole exactly, so the union is 72 + 9 = 81 and
        // the difference removes nothing.
        double unionArea, differenceArea;
        int32_t unionParts;
    } cases[] = {
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", "POLYGON ((2 2, 2 6, 6 6, 6 2, 2 2))", 28, 12, 1},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", "POLYGON ((4 0, 4 4, 8 4, 8 0, 4 0))", 32, 16, 1},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", "POLYGON ((10 0, 10 1, 11 1, 11 0, 10 0))", 17, 16,
         2},
        // A hole appears where the difference removes the middle.
        {"POLYGON ((0 0, 0 9, 9 9, 9 0, 0 0))", "POLYGON ((3 3, 3 6, 6 6, 6 3, 3 3))", 81, 72, 1},
        // A ring around a hole fills it.
        {"POLYGON ((0 0, 0 9, 9 9, 9 0, 0 0), (3 3, 6 3, 6 6, 3 6, 3 3))",
         "POLYGON ((3 3, 3 6, 6 6, 6 3, 3 3))", 81, 72, 1},
    };
    CoordRef r(-10, -10, 20, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " , " + c.b);
        Shape a(r), b(r), u(r), d(r);
        ASSERT_EQ(fromWkt(c.a, a), SG_SUCCESS);
        ASSERT_EQ(fromWkt(c.b, b), SG_SUCCESS);
        ASSERT_EQ(SgShapeUnion(a, b, u), SG_SUCCESS);
        ASSERT_EQ(SgShapeDifference(a, b, d), SG_SUCCESS);
        EXPECT_DOUBLE_EQ(area(u), c.unionArea);
        EXPECT_DOUBLE_EQ(area(d), c.differenceArea);
        int32_t parts = 0;
        SgShapeGetNumParts(u, &parts, nullptr);
        EXPECT_EQ(parts, c.unionParts);
        expectOriented(u);
        expectOriented(d);
    }
}

TEST(SgShapeUnionDifference, EdgeCases) {
    CoordRef r(-10, -10, 20, 20), other(-1000, -1000, 1000, 1000);
    Shape a(r), b(r), nil(r), res(r), far(other), line(r);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", a), SG_SUCCESS);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", b), SG_SUCCESS);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", far), SG_SUCCESS);
    ASSERT_EQ(fromWkt("LINESTRING (0 0, 5 5)", line), SG_SUCCESS);

    // The same shape removed from itself leaves nothing.
    ASSERT_EQ(SgShapeDifference(a, b, res), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(res));
    // Nil operands.
    ASSERT_EQ(SgShapeUnion(nil, a, res), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(area(res), 16);
    ASSERT_EQ(SgShapeDifference(a, nil, res), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(area(res), 16);
    ASSERT_EQ(SgShapeDifference(nil, a, res), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(res));
    // The result may be an operand.
    ASSERT_EQ(fromWkt("POLYGON ((2 2, 2 6, 6 6, 6 2, 2 2))", b), SG_SUCCESS);
    ASSERT_EQ(SgShapeUnion(a, b, a), SG_SUCCESS);
    // a now holds the merged shape, area 16 + 16 - 4, and stays that way for the checks below.
    EXPECT_DOUBLE_EQ(area(a), 28);
    // A line minus a polygon is a line.
    ASSERT_EQ(SgShapeDifference(line, b, res), SG_SUCCESS);
    // b covers 2 to 6, so the run from (0 0) to (2 2) is left.
    EXPECT_TRUE(SgShapeIsLine(res));
    // Shapes on different grids, or of different kinds, do not combine.
    EXPECT_EQ(SgShapeUnion(a, far, res), SG_INCOMPATIBLE_COORDREFS);
    EXPECT_EQ(SgShapeDifference(far, a, res), SG_INCOMPATIBLE_COORDREFS);
    ShapeArray arr;
    EXPECT_EQ(SgShapeIntersect(a, far, &arr.count, &arr.shapes), SG_INCOMPATIBLE_COORDREFS);
    EXPECT_EQ(arr.count, 0);
    EXPECT_EQ(SgShapeUnion(a, line, res), SG_INCOMPATIBLE_SHAPES);
    EXPECT_EQ(SgShapeIntersect(a, b, nullptr, &arr.shapes), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeIntersect(a, nullptr, &arr.count, &arr.shapes), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeUnion(a, b, nullptr), SG_INVALID_SHAPE_OBJECT);
    // Done last, because res is the output of the calls above and takes no result after this.
    SgShapeSetReadOnly(res, 1);
    EXPECT_EQ(SgShapeUnion(a, b, res), SG_READ_ONLY_SHAPE);
}

// Results stay on the operands' grid: every coordinate is a grid value.
TEST(SgShapeIntersect, ResultsLieOnTheGrid) {
    CoordRef r;
    ASSERT_EQ(SgCoordRefSetXY(r, 0, 0, 100), SG_SUCCESS);
    Shape a(r), b(r);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 3, 3 3, 3 0, 0 0))", a), SG_SUCCESS);
    // The diamond's tips stand out above and below the square, so the outlines cross between grid
    // points: its upper left edge meets y = 3 at x = 0.01 + 1.49 * 1.5 / 1.83, about 1.2313, which
    // a grid of hundredths cannot hold as it is.
    ASSERT_EQ(fromWkt("POLYGON ((0.01 1.5, 1.5 3.33, 2.97 1.5, 1.5 -0.01, 0.01 1.5))", b),
              SG_SUCCESS);
    ShapeArray out;
    ASSERT_EQ(SgShapeIntersect(a, b, &out.count, &out.shapes), SG_SUCCESS);
    ASSERT_EQ(out.count, 1);
    ReadBack rb = readBack(out.shapes[0]);
    for (const SG_POINT& p : rb.pts) {
        // On the grid, a value such as 1.23 times 100 is whole up to floating-point error, which
        // the 1e-6 allows for.
        EXPECT_NEAR(p.x * 100, std::round(p.x * 100), 1e-6);
        EXPECT_NEAR(p.y * 100, std::round(p.y * 100), 1e-6);
    }
    expectOriented(out.shapes[0]);
}
