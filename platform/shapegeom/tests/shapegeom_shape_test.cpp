/*
 * Exercises single shapes through creation, reading back, copying, emptying and release. Shapes
 * are built from text or point arrays under a coordinate reference, then read through calls that
 * return a code and write to out parameters, so many outputs start at a value no correct answer
 * can have. Where a call takes a part number, parts count from 1 and 0 means the whole shape. A
 * polygon's rings, shells and holes alike, are its subparts, and the rotation argument sets the
 * direction in which they are read out.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sgtesthelp.h"

using namespace sgtest;

TEST(SgShape, NewShapeIsNil) {
    CoordRef r;
    Shape s(r);
    ASSERT_NE(s.shape, nullptr);
    EXPECT_TRUE(SgShapeIsNil(s));
    EXPECT_FALSE(SgShapeIsPoint(s) || SgShapeIsLine(s) || SgShapeIsPolygon(s));
    int32_t parts = -1, subparts = -1;
    EXPECT_EQ(SgShapeGetNumParts(s, &parts, &subparts), SG_SUCCESS);
    EXPECT_EQ(parts, 0);
    EXPECT_EQ(subparts, 0);
    EXPECT_EQ(numPoints(s), 0);
    // An empty shape has no envelope, so this call fails and e stays unread, whereas the counts
    // above succeed with 0.
    SG_ENVELOPE e;
    EXPECT_EQ(SgShapeGetExtent(s, 0, &e), SG_INVALID_SHAPE);
}

TEST(SgShape, EntityTypesAndPredicates) {
    // point, line and polygon stand for families: a multi type answers the predicate of its single
    // type too. For polygons, parts counts the polygons, subparts the rings, and points every
    // vertex including the closing one, so a square with a square hole gives 1, 2 and 10. The
    // repeated (1 2) in the multipoint still counts as a third point.
    struct Case {
        const char* wkt;
        int32_t type;
        int point, line, polygon, multi;
        int32_t parts, subparts, points;
    } cases[] = {
        {"POINT (1 2)", SG_SHAPE_POINT, 1, 0, 0, 0, 1, 1, 1},
        {"MULTIPOINT ((1 2), (3 4), (1 2))", SG_SHAPE_MULTI_POINT, 1, 0, 0, 1, 3, 3, 3},
        {"LINESTRING (0 0, 1 1, 2 0)", SG_SHAPE_LINE, 0, 1, 0, 0, 1, 1, 3},
        {"MULTILINESTRING ((0 0, 1 1), (5 5, 6 6, 7 5))", SG_SHAPE_MULTI_LINE, 0, 1, 0, 1, 2, 2, 5},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", SG_SHAPE_AREA, 0, 0, 1, 0, 1, 1, 5},
        {"POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0), (1 1, 2 1, 2 2, 1 2, 1 1))", SG_SHAPE_AREA, 0, 0, 1,
         0, 1, 2, 10},
        {"MULTIPOLYGON (((0 0, 0 1, 1 1, 1 0, 0 0)), ((5 5, 5 6, 6 6, 6 5, 5 5)))",
         SG_SHAPE_MULTI_AREA, 0, 0, 1, 1, 2, 2, 10},
    };
    CoordRef r(-10, -10, 10, 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wkt);
        Shape s(r);
        ASSERT_EQ(fromWkt(c.wkt, s), SG_SUCCESS);
        int32_t type = -1, parts = -1, subparts = -1;
        EXPECT_EQ(SgShapeGetType(s, &type), SG_SUCCESS);
        EXPECT_EQ(type, c.type);
        // The double negation folds any nonzero answer to true, so the check does not depend on a
        // predicate returning exactly 1.
        EXPECT_EQ(!!SgShapeIsPoint(s), !!c.point);
        EXPECT_EQ(!!SgShapeIsLine(s), !!c.line);
        EXPECT_EQ(!!SgShapeIsPolygon(s), !!c.polygon);
        EXPECT_EQ(!!SgShapeIsMultipart(s), !!c.multi);
        EXPECT_FALSE(SgShapeIsNil(s));
        SgShapeGetNumParts(s, &parts, &subparts);
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(subparts, c.subparts);
        EXPECT_EQ(numPoints(s), c.points);
    }
}

// A polygon's part offsets index its rings among the subparts, the subpart
// offsets index the rings' first points.
TEST(SgShape, AllPointsLayoutOfPolygons) {
    CoordRef r(-10, -10, 20, 20);
    Shape s(r);
    // Outer square with a hole, plus a separate island.
    ASSERT_EQ(makePolygon(s, {{{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}},
                              {{2, 2}, {2, 4}, {4, 4}, {4, 2}, {2, 2}},
                              {{15, 15}, {15, 16}, {16, 16}, {16, 15}, {15, 15}}}),
              SG_SUCCESS);
    ReadBack rb = readBack(s, SG_ROTATION_RIGHT_HAND);
    ASSERT_EQ(rb.rc, SG_SUCCESS);
    // Part 1 starts at ring 0 and owns the shell and its hole; part 2 starts at ring 2, the
    // island. Each ring has five points, hence 0, 5 and 10 below.
    EXPECT_EQ(rb.parts, (std::vector<int32_t>{0, 2}));
    EXPECT_EQ(rb.subparts, (std::vector<int32_t>{0, 5, 10}));
    ASSERT_EQ(rb.pts.size(), 15u);
    EXPECT_LT(signedArea(rb.ring(0)), 0) << "shell clockwise";
    EXPECT_GT(signedArea(rb.ring(1)), 0) << "hole counter-clockwise";
    EXPECT_LT(signedArea(rb.ring(2)), 0);
    int32_t n = 0;
    // A subpart number counts from 1 within its part, and 0 takes all of them: part 1 has 5 + 5
    // points. Part 3, ring 3 of part 1 and a negative part do not exist. A subpart of part 0 is
    // refused as well, since rings are numbered only within a part.
    EXPECT_EQ(SgShapeGetNumPoints(s, 1, 0, &n), SG_SUCCESS);
    EXPECT_EQ(n, 10);
    EXPECT_EQ(SgShapeGetNumPoints(s, 1, 2, &n), SG_SUCCESS);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(SgShapeGetNumPoints(s, 2, 0, &n), SG_SUCCESS);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(SgShapeGetNumPoints(s, 3, 0, &n), SG_INVALID_PARTNUM);
    EXPECT_EQ(SgShapeGetNumPoints(s, 1, 3, &n), SG_INVALID_PARTNUM);
    EXPECT_EQ(SgShapeGetNumPoints(s, -1, 0, &n), SG_INVALID_PARTNUM);
    EXPECT_EQ(SgShapeGetNumPoints(s, 0, 1, &n), SG_INVALID_PARTNUM);

    ReadBack left = readBack(s, SG_ROTATION_LEFT_HAND);
    EXPECT_GT(signedArea(left.ring(0)), 0) << "left-hand: shell counter-clockwise";
    EXPECT_LT(signedArea(left.ring(1)), 0);
    // The default direction reads the shell clockwise, as the right-hand one does.
    ReadBack def = readBack(s, SG_ROTATION_DEFAULT);
    EXPECT_LT(signedArea(def.ring(0)), 0);
    // An unknown rotation is refused even when no output is asked for.
    EXPECT_EQ(SgShapeGetAllPoints(s, 7, nullptr, nullptr, nullptr, nullptr, nullptr),
              SG_INVALID_PARAM_VALUE);

    double a = 0, len = 0;
    EXPECT_EQ(SgShapeGetArea(s, 0, &a), SG_SUCCESS);
    // The hole is taken off and the island added, 97 in all. The length below adds the hole's
    // border instead of subtracting it, 52 in all.
    EXPECT_DOUBLE_EQ(a, 100 - 4 + 1);
    EXPECT_EQ(SgShapeGetArea(s, 2, &a), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(a, 1);
    EXPECT_EQ(SgShapeGetLength(s, 0, &len), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(len, 40 + 8 + 4);
    SG_ENVELOPE e;
    EXPECT_EQ(SgShapeGetExtent(s, 0, &e), SG_SUCCESS);
    EXPECT_EQ(e.minx, 0);
    EXPECT_EQ(e.maxx, 16);
    EXPECT_EQ(SgShapeGetExtent(s, 2, &e), SG_SUCCESS);
    EXPECT_EQ(e.minx, 15);
    EXPECT_EQ(SgShapeGetExtent(s, 3, &e), SG_INVALID_PARTNUM);
}

TEST(SgShape, ZAndMeasuresRoundTrip) {
    CoordRef r(0, 0, 10, 10);
    Shape s(r);
    Pts pts = {{0, 0}, {1, 1}, {2, 0}};
    double z[] = {10.5, 11.25, -3};
    double m[] = {0, 0.5, 1};
    // A single part needs no offsets, so null is passed for them.
    ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, pts.data(), z, m, s), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIs3D(s));
    EXPECT_TRUE(SgShapeIsMeasured(s));
    double zo[3], mo[3];
    SG_POINT po[3];
    ASSERT_EQ(SgShapeGetAllPoints(s, 0, nullptr, nullptr, po, zo, mo), SG_SUCCESS);
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(zo[i], z[i]);
        EXPECT_DOUBLE_EQ(mo[i], m[i]);
    }
    Shape flat(r);
    ASSERT_EQ(SgShapeGenerateLine(3, 1, nullptr, pts.data(), nullptr, nullptr, flat), SG_SUCCESS);
    EXPECT_FALSE(SgShapeIs3D(flat));
    // Asking for z values of a shape without them is an error, not a way to get zeros.
    EXPECT_EQ(SgShapeGetAllPoints(flat, 0, nullptr, nullptr, po, zo, nullptr),
              SG_INVALID_PARAM_VALUE);
}

TEST(SgShape, DuplicateMakeNilAndReadOnly) {
    CoordRef r(0, 0, 10, 10), other(-500, -500, 500, 500);
    Shape a(r), b(other);
    ASSERT_EQ(fromWkt("POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0))", a), SG_SUCCESS);
    ASSERT_EQ(SgShapeDuplicate(a, b), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(area(b), 16);
    CoordRef got;
    SgShapeGetCoordRef(b, got);
    EXPECT_TRUE(SgCoordRefIsEqual(got, r)) << "the copy takes the source's reference";
    // Source and target may be the same shape.
    EXPECT_EQ(SgShapeDuplicate(a, a), SG_SUCCESS);

    ASSERT_EQ(SgShapeSetReadOnly(b, 1), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsReadOnly(b));
    // Read-only blocks emptying, rebuilding and being the target of a copy, and the refused calls
    // leave the points alone, as the area of 16 shows. Clearing the flag makes the shape writable
    // again.
    EXPECT_EQ(SgShapeMakeNil(b), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(fromWkt("POINT (1 1)", b), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(SgShapeDuplicate(a, b), SG_READ_ONLY_SHAPE);
    EXPECT_DOUBLE_EQ(area(b), 16);
    SgShapeSetReadOnly(b, 0);
    EXPECT_EQ(SgShapeMakeNil(b), SG_SUCCESS);
    EXPECT_TRUE(SgShapeIsNil(b));
    EXPECT_EQ(numPoints(b), 0);
}

// A shape without points (a new shape of a reference, a shape made nil)
// copied over shapes of every kind leaves each what a new shape of the
// source's reference is: nothing of its points, parts, Z, measures or
// cached relation geometry, the source's reference; built again, each is
// the shape built into a new one.
TEST(SgShape, AnEmptyShapeCopiedOverAnyShapeLeavesANewShapeOfItsReference) {
    CoordRef r(0, 0, 10, 10), other(-500, -500, 500, 500);
    const std::vector<std::string> olds = {
        "POLYGON ((0 0, 0 4, 4 4, 4 0, 0 0), (1 1, 2 1, 2 2, 1 2, 1 1))",
        "MULTIPOLYGON (((0 0, 0 1, 1 1, 0 0)), ((3 3, 3 4, 4 4, 3 3)))",
        "LINESTRING Z (0 0 1, 1 1 2, 2 0 3)",
        "POINT M (1 1 5)",
        "MULTILINESTRING ((0 0, 1 1), (2 2, 3 1))",
    };
    for (int nilKind = 0; nilKind < 2; ++nilKind) {
        Shape source(other);
        if (nilKind == 1) {
            // made nil from a shape with Z and measures
            ASSERT_EQ(fromWkt("LINESTRING ZM (0 0 1 2, 1 1 2 3)", source), SG_SUCCESS);
            ASSERT_EQ(SgShapeMakeNil(source), SG_SUCCESS);
        }
        for (const std::string& old : olds) {
            SCOPED_TRACE(old + (nilKind == 1 ? ", source made nil" : ", new source"));
            Shape target(r);
            ASSERT_EQ(fromWkt(old, target), SG_SUCCESS);
            // the cached geometry of a relation test
            (void)containsPoint(target, 1.5, 0.5);
            ASSERT_EQ(SgShapeDuplicate(source, target), SG_SUCCESS);
            EXPECT_TRUE(SgShapeIsNil(target));
            EXPECT_EQ(numPoints(target), 0);
            // type and sourceType start at different values, so the comparison fails if neither
            // call writes its output.
            int32_t parts = -1, subparts = -1, type = -1, sourceType = -2;
            ASSERT_EQ(SgShapeGetNumParts(target, &parts, &subparts), SG_SUCCESS);
            EXPECT_EQ(parts, 0);
            EXPECT_EQ(subparts, 0);
            SgShapeGetType(target, &type);
            SgShapeGetType(source, &sourceType);
            EXPECT_EQ(type, sourceType);
            EXPECT_FALSE(SgShapeIs3D(target));
            EXPECT_FALSE(SgShapeIsMeasured(target));
            EXPECT_FALSE(SgShapeIsReadOnly(target));
            CoordRef got;
            SgShapeGetCoordRef(target, got);
            EXPECT_TRUE(SgCoordRefIsIdentical(got, other));
            // This square reaches -100, outside the target's first reference of 0 to 10 but inside
            // the source's. The probe (1.5 0.5) lies inside it, while a form kept from the old
            // point (1 1) would answer no; (60 0) lies outside, as x ends at 50.
            const std::string again = "POLYGON ((-100 -100, -100 50, 50 50, 50 -100, -100 -100))";
            Shape fresh(other);
            ASSERT_EQ(fromWkt(again, fresh), SG_SUCCESS);
            ASSERT_EQ(fromWkt(again, target), SG_SUCCESS);
            EXPECT_EQ(toWkt(target), toWkt(fresh));
            EXPECT_DOUBLE_EQ(area(target), area(fresh));
            EXPECT_EQ(containsPoint(target, 1.5, 0.5), containsPoint(fresh, 1.5, 0.5));
            EXPECT_EQ(containsPoint(target, 60, 0), containsPoint(fresh, 60, 0));
        }
    }
    // A read-only target refuses the copy and keeps its points.
    Shape source(other), target(r);
    ASSERT_EQ(fromWkt("POINT (1 1)", target), SG_SUCCESS);
    ASSERT_EQ(SgShapeSetReadOnly(target, 1), SG_SUCCESS);
    EXPECT_EQ(SgShapeDuplicate(source, target), SG_READ_ONLY_SHAPE);
    EXPECT_EQ(numPoints(target), 1);
}

TEST(SgShape, NullHandlesGiveCodes) {
    int32_t i = 0;
    double d = 0;
    SG_ENVELOPE e{0, 0, 1, 1};
    // Starts as a non-null dummy that is never dereferenced, to show that a failed create resets
    // the output to null.
    SG_SHAPE out = reinterpret_cast<SG_SHAPE>(1);
    EXPECT_EQ(SgShapeCreate(nullptr, &out), SG_INVALID_COORDREF_OBJECT);
    EXPECT_EQ(out, nullptr);
    CoordRef r;
    EXPECT_EQ(SgShapeCreate(r, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeFree(nullptr), SG_INVALID_SHAPE_OBJECT);
    // The count decides how a null array is judged: none to free is fine, a negative count is a
    // bad value, and a positive count needs a real pointer.
    EXPECT_EQ(SgShapeFreeArray(0, nullptr), SG_SUCCESS);
    EXPECT_EQ(SgShapeFreeArray(-1, nullptr), SG_INVALID_PARAM_VALUE);
    EXPECT_EQ(SgShapeFreeArray(2, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeGetNumParts(nullptr, &i, &i), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGetNumPoints(nullptr, 0, 0, &i), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGetAllPoints(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr),
              SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGetArea(nullptr, 0, &d), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeMakeNil(nullptr), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeDuplicate(nullptr, nullptr), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeGetCoordRef(nullptr, r), SG_INVALID_SHAPE_OBJECT);
    EXPECT_EQ(SgShapeClip(nullptr, &e, nullptr), SG_INVALID_SHAPE_OBJECT);
    // Predicates have no code to return, so a null handle gives false. That holds for SgShapeIsNil
    // too: a missing handle is not an empty shape.
    EXPECT_FALSE(SgShapeIsNil(nullptr));
    EXPECT_FALSE(SgShapeIsPolygon(nullptr));
    Shape s(r);
    EXPECT_EQ(SgShapeGetNumParts(s, nullptr, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeGetNumPoints(s, 0, 0, nullptr), SG_INVALID_POINTER);
    EXPECT_EQ(SgShapeGetType(s, nullptr), SG_INVALID_POINTER);
    // A null reference handle gets the reference's own code, not SG_INVALID_POINTER as the plain
    // outputs above do.
    EXPECT_EQ(SgShapeGetCoordRef(s, nullptr), SG_INVALID_COORDREF_OBJECT);
}

// The points of one part, in every rotation, are that part's slice of all
// the points, with z values, measures and subpart offsets counted from the
// part's first point.
TEST(SgShape, PointsOfAPartAreItsSliceOfAllPoints) {
    CoordRef r(-10, -10, 20, 20);
    Shape s(r);
    // The measures 10 to 21 tell the vertices apart, and only a ring's closing vertex repeats one,
    // so a slice shifted by even one point shows up.
    ASSERT_EQ(
        SgShapeFromText(0,
                        "MULTIPOLYGON ZM (((0 0 1 10, 0 10 2 11, 10 10 3 12, 10 0 4 13, 0 0 1 10), "
                        "(2 2 5 14, 4 2 6 15, 4 4 7 16, 2 4 8 17, 2 2 5 14)), "
                        "((15 15 9 18, 15 16 9 19, 16 16 9 20, 16 15 9 21, 15 15 9 18)))",
                        s),
        SG_SUCCESS);
    for (int32_t rotation : {SG_ROTATION_DEFAULT, SG_ROTATION_LEFT_HAND, SG_ROTATION_RIGHT_HAND}) {
        SCOPED_TRACE(rotation);
        // The arrays have room for the totals of the text above: 2 parts, 3 rings and 15 points.
        int32_t parts[2], subs[3];
        SG_POINT pts[15];
        double z[15], m[15];
        ASSERT_EQ(SgShapeGetAllPoints(s, rotation, parts, subs, pts, z, m), SG_SUCCESS);
        EXPECT_EQ(parts[0], 0);
        EXPECT_EQ(parts[1], 2);
        for (int32_t part = 1; part <= 2; ++part) {
            SCOPED_TRACE(part);
            // Part numbers start at 1, the offset array at 0. No offset follows the last part, so
            // its end is the total of 3 rings. Part 2 therefore gets firstSub 2, endSub 3 and base
            // 10.
            const int32_t firstSub = parts[part - 1], endSub = part == 1 ? parts[1] : 3;
            const int32_t base = subs[firstSub];
            int32_t n = 0;
            ASSERT_EQ(SgShapeGetNumPoints(s, part, 0, &n), SG_SUCCESS);
            int32_t partSubs[3] = {-1, -1, -1};
            SG_POINT partPts[15];
            double partZ[15], partM[15];
            ASSERT_EQ(SgShapeGetPoints(s, part, rotation, partSubs, partPts, partZ, partM),
                      SG_SUCCESS);
            // Offsets of a single part start again from 0: the island's 10 becomes 0, while the
            // rings of part 1 keep 0 and 5.
            for (int32_t k = firstSub; k < endSub; ++k)
                EXPECT_EQ(partSubs[k - firstSub], subs[k] - base);
            for (int32_t i = 0; i < n; ++i) {
                EXPECT_EQ(partPts[i].x, pts[base + i].x);
                EXPECT_EQ(partPts[i].y, pts[base + i].y);
                EXPECT_EQ(partZ[i], z[base + i]);
                EXPECT_EQ(partM[i], m[base + i]);
            }
        }
        EXPECT_EQ(SgShapeGetPoints(s, 3, rotation, nullptr, pts, nullptr, nullptr),
                  SG_INVALID_PARTNUM);
    }
    SG_POINT one[15];
    EXPECT_EQ(SgShapeGetPoints(s, 1, 7, nullptr, one, nullptr, nullptr), SG_INVALID_PARAM_VALUE);
}

// Lengths in the plane and in 3D, of the whole shape and of each part.
TEST(SgShape, PlaneAnd3DLengthsByPart) {
    CoordRef r(-10, -10, 20, 20);
    Shape s(r);
    ASSERT_EQ(
        SgShapeFromText(0, "MULTILINESTRING Z ((0 0 0, 3 4 12, 6 8 0), (10 10 1, 10 11 1))", s),
        SG_SUCCESS);
    // Part 1 has two segments with steps of 3, 4 and 12: 5 each in the plane and 13 each in 3D, so
    // 10 and 26. Part 2 is level and gives 1 both ways; part 0 adds them up to 11 and 27.
    struct Case {
        int32_t part;
        double plane, solid;
    } cases[] = {{0, 11, 27}, {1, 10, 26}, {2, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        double plane = -1, solid = -1;
        ASSERT_EQ(SgShapeGetLength(s, c.part, &plane), SG_SUCCESS);
        ASSERT_EQ(SgShapeGet3DLength(s, c.part, &solid), SG_SUCCESS);
        EXPECT_NEAR(plane, c.plane, 1e-6);
        EXPECT_NEAR(solid, c.solid, 1e-6);
    }
    double x = -1;
    EXPECT_EQ(SgShapeGet3DLength(s, 3, &x), SG_INVALID_PARTNUM);
    EXPECT_EQ(SgShapeGet3DLength(s, 1, nullptr), SG_INVALID_POINTER);
    // A line has area 0 with success, not an error for the wrong kind of shape.
    EXPECT_EQ(SgShapeGetArea(s, 0, &x), SG_SUCCESS);
    EXPECT_EQ(x, 0);
}
