// Text and binary forms checked against the geometry engine's own readers
// and writers: what the library writes, the engine reads as the same
// geometry, and what the engine writes (either byte order) the library reads.
#include <gtest/gtest.h>

#include <geos_c.h>

#include <string>
#include <vector>

#include "sgtesthelp.h"
#include "shapegeom.h"

using namespace sgtest;

namespace {

// Owns one GEOS context, which all the GEOS calls here take as their first argument. Geometries
// returned by the two readers belong to the caller, who must destroy them before this object goes
// out of scope and ends the context.
struct FormatEngine {
    GEOSContextHandle_t h = GEOS_init_r();
    ~FormatEngine() { GEOS_finish_r(h); }
    GEOSGeometry* fromText(const std::string& wkt) {
        GEOSWKTReader* r = GEOSWKTReader_create_r(h);
        GEOSGeometry* g = GEOSWKTReader_read_r(h, r, wkt.c_str());
        GEOSWKTReader_destroy_r(h, r);
        return g;
    }
    GEOSGeometry* fromWkb(const std::vector<unsigned char>& b) {
        GEOSWKBReader* r = GEOSWKBReader_create_r(h);
        GEOSGeometry* g = GEOSWKBReader_read_r(h, r, b.data(), b.size());
        GEOSWKBReader_destroy_r(h, r);
        return g;
    }
    // order 0 is big-endian and 1 little-endian, as GEOS numbers them. dims is 2 or 3 and has to
    // be 3 to keep z in the output.
    std::vector<unsigned char> toWkb(const GEOSGeometry* g, int order, int dims) {
        GEOSWKBWriter* w = GEOSWKBWriter_create_r(h);
        GEOSWKBWriter_setByteOrder_r(h, w, order);
        GEOSWKBWriter_setOutputDimension_r(h, w, dims);
        size_t n = 0;
        unsigned char* b = GEOSWKBWriter_write_r(h, w, g, &n);
        GEOSWKBWriter_destroy_r(h, w);
        // The bytes are copied out first because the buffer comes from GEOS and must be released
        // by GEOSFree_r, not by delete or free.
        std::vector<unsigned char> out(b, b + n);
        GEOSFree_r(h, b);
        return out;
    }
};

// Shells run clockwise and holes counter-clockwise, e.g. (0 0, 0 10, 10 10, 10 0) against (2 2, 4
// 2, 4 4, 2 4). This matters because the exact comparison below goes vertex by vertex, so a ring
// with another start or direction counts as different even when it covers the same area.
const char* const kFormatCases[] = {
    "POINT (1.5 -2.25)",
    "MULTIPOINT ((0 0), (3 4), (-7 2.5))",
    "LINESTRING (0 0, 10 0, 10 10)",
    "MULTILINESTRING ((0 0, 1 1, 2 0), (5 5, 6 7))",
    "POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2))",
    ("MULTIPOLYGON (((0 0, 0 10, 10 10, 10 0, 0 0), (2 2, 4 2, 4 4, 2 4, 2 2)), "
     "((20 0, 20 5, 25 5, 25 0, 20 0)))"),
    "POINT Z (1 2 3)",
    "LINESTRING Z (0 0 1, 3 4 2)",
};

} // namespace

TEST(ShapegeomFormat, WrittenFormsAreTheEngineReadings) {
    FormatEngine e;
    CoordRef ref;
    for (const char* wkt : kFormatCases) {
        SCOPED_TRACE(wkt);
        Shape s(ref);
        ASSERT_EQ(SgShapeFromText(0, wkt, s), SG_SUCCESS);
        GEOSGeometry* expected = e.fromText(wkt);
        ASSERT_NE(expected, nullptr);
        // Our well-known binary, read by the engine.
        int32_t size = 0;
        ASSERT_EQ(SgShapeGetWkbSize(s, &size), SG_SUCCESS);
        std::vector<unsigned char> wkb(static_cast<size_t>(size));
        ASSERT_EQ(SgShapeToWkb(s, size, &size, wkb.data()), SG_SUCCESS);
        GEOSGeometry* got = e.fromWkb(wkb);
        ASSERT_NE(got, nullptr);
        // GEOS returns 1 for equal, 0 for different and 2 for an error, so the result is compared
        // with 1 instead of being taken as a truth value.
        EXPECT_EQ(GEOSEqualsExact_r(e.h, got, expected, 1e-9), 1);
        // The exact comparison looks at x and y alone; a lost or invented z would pass it, so its
        // presence is checked apart.
        EXPECT_EQ(GEOSHasZ_r(e.h, got), GEOSHasZ_r(e.h, expected));
        GEOSGeom_destroy_r(e.h, got);
        // Our text, read by the engine.
        ASSERT_EQ(SgShapeGetTextSize(s, &size), SG_SUCCESS);
        std::string text(static_cast<size_t>(size), '\0');
        ASSERT_EQ(SgShapeToText(s, 0, size, &text[0]), SG_SUCCESS);
        // c_str() ends the string at the first NUL, so a terminator counted in size does not reach
        // the parser as text.
        got = e.fromText(text.c_str());
        ASSERT_NE(got, nullptr) << text;
        EXPECT_EQ(GEOSEqualsExact_r(e.h, got, expected, 1e-9), 1) << text;
        GEOSGeom_destroy_r(e.h, got);
        // The engine's binary in both byte orders, read by us.
        const int dims = GEOSHasZ_r(e.h, expected) ? 3 : 2;
        for (int order : {0, 1}) {
            std::vector<unsigned char> theirs = e.toWkb(expected, order, dims);
            Shape back(ref);
            ASSERT_EQ(SgShapeFromWkb(theirs.data(), static_cast<int32_t>(theirs.size()), back),
                      SG_SUCCESS);
            EXPECT_EQ(SgShapeIsEqual(s, back), 1);
            // dims == 3 compares as 0 or 1, so SgShapeIs3D has to return exactly 1 for a 3D shape,
            // not just a nonzero value.
            EXPECT_EQ(SgShapeIs3D(back), dims == 3);
            int32_t announced = 0;
            ASSERT_EQ(SgsWkbSize(theirs.data(), static_cast<int32_t>(theirs.size()), &announced),
                      SG_SUCCESS);
            EXPECT_EQ(announced, static_cast<int32_t>(theirs.size()));
            // Every shorter prefix is refused without reading past it.
            for (size_t cut = 0; cut < theirs.size(); cut += 7) {
                // Cuts fall every seven bytes: the 21 bytes of a 2D point (1 order, 4 type, 16
                // coordinates) are tried at 0, 7 and 14. A vector of exactly cut bytes lets a
                // memory checker notice a read beyond the prefix.
                std::vector<unsigned char> prefix(theirs.begin(), theirs.begin() + cut);
                Shape part(ref);
                EXPECT_NE(SgShapeFromWkb(prefix.data(), static_cast<int32_t>(cut), part),
                          SG_SUCCESS);
            }
        }
        // Shape binary round trip.
        ASSERT_EQ(SgShapeGetBinarySize(s, &size), SG_SUCCESS);
        std::vector<unsigned char> shp(static_cast<size_t>(size));
        ASSERT_EQ(SgShapeToBinary(s, size, &size, shp.data()), SG_SUCCESS);
        Shape fromShp(ref);
        ASSERT_EQ(SgShapeFromBinary(shp.data(), size, fromShp), SG_SUCCESS);
        EXPECT_EQ(SgShapeIsEqual(s, fromShp), 1);
        // Here the buffer stays whole and only the stated length shrinks, so the refusal must come
        // from the length argument.
        for (size_t cut = 0; cut < shp.size(); cut += 5) {
            Shape part(ref);
            EXPECT_NE(SgShapeFromBinary(shp.data(), static_cast<int32_t>(cut), part), SG_SUCCESS);
        }
        GEOSGeom_destroy_r(e.h, expected);
    }
}

TEST(ShapegeomFormat, TextReaderRefusesWhatItCannotRead) {
    CoordRef ref;
    // sql is the type the caller demands, 0 for no demand: a readable point fails only because a
    // polygon was asked for. The polygon with a second ring at (20 20) fails as too many parts,
    // because that ring lies outside the shell and cannot be its hole. 1e999 is beyond the range
    // of a double.
    const struct {
        const char* text;
        int32_t sql;
        int code;
    } cases[] = {
        {"POLYGON ((0 0, 1 0, 1 1, 0 0)", 0, SG_SQL_PARENTHESIS_MISMATCH},
        {"LINESTRING (0 0, 1 1))", 0, SG_SQL_PARENTHESIS_MISMATCH},
        {"LINESTRING (0 0, 1 x)", 0, SG_SHAPE_TEXT_ERROR},
        {"TRIANGLE ((0 0, 1 0, 0 1, 0 0))", 0, SG_SHAPE_TEXT_ERROR},
        {"POINT (1 2)", SG_SQL_POLYGON, SG_TYPE_MISMATCH},
        {"POINT (1 2, 3 4)", 0, SG_SHAPE_TEXT_ERROR},
        {"POLYGON ((0 0, 0 10, 10 10, 10 0, 0 0), (20 20, 21 20, 21 21, 20 20))", 0,
         SG_TOO_MANY_PARTS},
        {"LINESTRING (0 0, 1e999 1)", 0, SG_SHAPE_TEXT_ERROR},
        {"POLYGON EMPTY", 0, SG_SUCCESS},
    };
    for (const auto& c : cases) {
        Shape s(ref);
        EXPECT_EQ(SgShapeFromText(c.sql, c.text, s), c.code) << c.text;
    }
    Shape nil(ref);
    char buf[32];
    // A nil shape carries no type of its own, so type 0 leaves open which EMPTY to write; naming
    // the polygon type settles it.
    EXPECT_EQ(SgShapeToText(nil, 0, sizeof buf, buf), SG_AMBIGUOUS_NIL_SHAPE);
    ASSERT_EQ(SgShapeToText(nil, SG_SQL_POLYGON, sizeof buf, buf), SG_SUCCESS);
    EXPECT_STREQ(buf, "POLYGON EMPTY");
    Shape line(ref);
    ASSERT_EQ(SgShapeFromText(0, "LINESTRING (0 0, 1 1)", line), SG_SUCCESS);
    // buf has 32 bytes; the refusal comes from the stated 5, less than the word LINESTRING alone
    // needs.
    EXPECT_EQ(SgShapeToText(line, 0, 5, buf), SG_SHAPE_TEXT_TOO_LONG);
}

// Both byte forms refuse bad handles, pointers, sizes and short buffers by
// code; only the shape binary has a nil shape.
TEST(ShapegeomFormat, ByteFormsRefuseByCode) {
    const struct {
        const char* name;
        int (*size)(SG_SHAPE, int32_t*);
        int (*write)(SG_SHAPE, int32_t, int32_t*, unsigned char*);
        int (*read)(const unsigned char*, int32_t, SG_SHAPE);
        int (*measure)(const unsigned char*, int32_t, int32_t*);
        // Expected from both size and write on a nil shape. SG_SUCCESS also switches on the nil
        // round trip at the end of the loop.
        int nilCode;
    } forms[] = {
        {"wkb", SgShapeGetWkbSize, SgShapeToWkb, SgShapeFromWkb, SgsWkbSize,
         SG_NIL_SHAPE_NOT_ALLOWED},
        {"shape binary", SgShapeGetBinarySize, SgShapeToBinary, SgShapeFromBinary, SgsBinarySize,
         SG_SUCCESS},
    };
    CoordRef ref;
    Shape line(ref), nil(ref), target(ref);
    ASSERT_EQ(SgShapeFromText(0, "LINESTRING (0 0, 1 1, 2 0)", line), SG_SUCCESS);
    for (const auto& f : forms) {
        SCOPED_TRACE(f.name);
        int32_t n = -1, got = -1;
        // Each refused call has one bad argument, so the expected code does not hinge on the order
        // in which a function checks them.
        EXPECT_EQ(f.size(nullptr, &n), SG_INVALID_SHAPE_OBJECT);
        EXPECT_EQ(f.size(line, nullptr), SG_INVALID_POINTER);
        ASSERT_EQ(f.size(line, &n), SG_SUCCESS);
        std::vector<unsigned char> bytes(static_cast<size_t>(n));
        EXPECT_EQ(f.write(nullptr, n, &got, bytes.data()), SG_INVALID_SHAPE_OBJECT);
        EXPECT_EQ(f.write(line, n, nullptr, bytes.data()), SG_INVALID_POINTER);
        EXPECT_EQ(f.write(line, n, &got, nullptr), SG_INVALID_POINTER);
        EXPECT_EQ(f.write(line, n - 1, &got, bytes.data()), SG_BINARY_TOO_SMALL);
        ASSERT_EQ(f.write(line, n, &got, bytes.data()), SG_SUCCESS);
        EXPECT_EQ(got, n);
        EXPECT_EQ(f.read(nullptr, n, target), SG_INVALID_POINTER);
        EXPECT_EQ(f.read(bytes.data(), -1, target), SG_INVALID_PARAM_VALUE);
        EXPECT_EQ(f.read(bytes.data(), n, nullptr), SG_INVALID_SHAPE_OBJECT);
        ASSERT_EQ(f.read(bytes.data(), n, target), SG_SUCCESS);
        EXPECT_TRUE(SgShapeIsEqual(target, line));
        EXPECT_EQ(f.measure(bytes.data(), -1, &got), SG_INVALID_PARAM_VALUE);
        EXPECT_EQ(f.measure(nullptr, n, &got), SG_INVALID_POINTER);
        EXPECT_EQ(f.measure(bytes.data(), n, nullptr), SG_INVALID_POINTER);
        EXPECT_EQ(f.measure(bytes.data(), n - 1, &got), SG_BINARY_TOO_SMALL);
        ASSERT_EQ(f.measure(bytes.data(), n, &got), SG_SUCCESS);
        EXPECT_EQ(got, n);
        int32_t nilSize = -1;
        EXPECT_EQ(f.size(nil, &nilSize), f.nilCode);
        std::vector<unsigned char> nilBytes(64);
        EXPECT_EQ(f.write(nil, 64, &got, nilBytes.data()), f.nilCode);
        if (f.nilCode == SG_SUCCESS) {
            EXPECT_EQ(got, nilSize);
            // target still holds the line read earlier, so finding it nil proves that reading
            // replaces the old content.
            ASSERT_EQ(f.read(nilBytes.data(), got, target), SG_SUCCESS);
            EXPECT_TRUE(SgShapeIsNil(target));
        }
    }
}

TEST(ShapegeomRecord, StoredUnitsEnvelopesAndMarks) {
    CoordRef ref(0, 0, 100, 100);
    double fx = 0, fy = 0, units = 0;
    ASSERT_EQ(SgCoordRefGetXY(ref, &fx, &fy, &units), SG_SUCCESS);
    Shape s(ref);
    ASSERT_EQ(fromWkt("POLYGON ((10 10, 10 20, 30 20, 30 10, 10 10))", s), SG_SUCCESS);
    int64_t env[4];
    EXPECT_EQ(SgsShapeIsExtentFlagSet(s), 0);
    // Computing the envelope sets the extent mark, which was clear until here.
    ASSERT_EQ(SgsNvelop(s, env), SG_SUCCESS);
    EXPECT_EQ(SgsShapeIsExtentFlagSet(s), 1);
    SG_ENVELOPE back;
    ASSERT_EQ(SgsEnvelopeToPlane(ref, env, &back), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(back.minx, 10);
    EXPECT_DOUBLE_EQ(back.maxy, 20);
    int64_t again[4];
    ASSERT_EQ(SgsEnvelopeToSystem(ref, &back, again), SG_SUCCESS);
    // Stored units are integers, so going to the plane and back must give the same four numbers
    // exactly.
    EXPECT_EQ(std::vector<int64_t>(again, again + 4), std::vector<int64_t>(env, env + 4));
    // 20 by 10 gives area 200; for a polygon the length is its perimeter, 2 * (20 + 10) = 60.
    EXPECT_DOUBLE_EQ(SgsShapeArea(s), 200);
    EXPECT_DOUBLE_EQ(SgsShapeLength(s), 60);
    ASSERT_EQ(SgsShapeSetCalcFlags(s, 0), SG_SUCCESS);
    EXPECT_EQ(SgsShapeIsExtentFlagSet(s), 0);
    // Set by hand so that the change below has a mark to clear.
    ASSERT_EQ(SgsShapeSetExtentFlag(s, 1), SG_SUCCESS);
    ASSERT_EQ(SgShapeMakeNil(s), SG_SUCCESS); // a change clears the marks
    EXPECT_EQ(SgsShapeIsExtentFlagSet(s), 0);
    EXPECT_EQ(SgsNvelop(s, env), SG_INVALID_SHAPE);
    // Values and points between plane and stored units.
    int64_t v = 0;
    ASSERT_EQ(SgsValueToSystem(0, units, 2.5, &v), SG_SUCCESS);
    double plane = 0;
    ASSERT_EQ(SgsValueToPlane(0, units, 0, 0, v, &plane), SG_SUCCESS);
    EXPECT_DOUBLE_EQ(plane, 2.5);
    EXPECT_EQ(SgsValueToSystem(0, 0, 1, &v), SG_INVALID_SYSTEM_UNITS);
    const SG_POINT pts[2] = {{10, 10}, {30, 20}};
    const double z[2] = {1, 2};
    int64_t xy[4], zs[2];
    ASSERT_EQ(SgsSimplePointsToSystem(ref, 2, pts, z, nullptr, xy, zs, nullptr), SG_SUCCESS);
    // pts[0] is the polygon's lower left corner (10, 10). env still has to hold its values, so the
    // refused SgsNvelop call on the nil shape must have left the array alone.
    EXPECT_EQ(xy[0], env[0]);
    const SG_POINT far[1] = {{1e300, 0}};
    EXPECT_EQ(SgsSimplePointsToSystem(ref, 1, far, nullptr, nullptr, xy, nullptr, nullptr),
              SG_COORD_OUT_OF_BOUNDS);
    // Handles, copies and grids.
    EXPECT_EQ(SgsShapeIsActive(s), 1);
    EXPECT_EQ(SgsShapeIsActive(nullptr), 0);
    EXPECT_EQ(SgsCoordRefIsActive(ref), 1);
    CoordRef other(0, 0, 100, 100);
    ASSERT_EQ(SgCoordRefSetCoordSys(other, 4326), SG_SUCCESS);
    // The grids match and only the coordinate system differs; the last argument set to 1 leaves it
    // out of the comparison.
    EXPECT_EQ(SgCoordRefIsEqualEx(ref, other, 0), 0);
    EXPECT_EQ(SgCoordRefIsEqualEx(ref, other, 1), 1);
    Shape copy(ref);
    ASSERT_EQ(fromWkt("LINESTRING (0 0, 5 5)", s), SG_SUCCESS);
    ASSERT_EQ(SgShapeAllocate(copy, 1000, 1, 1), SG_SUCCESS);
    ASSERT_EQ(SgsShapeMemcpy(copy, s), SG_SUCCESS);
    EXPECT_EQ(SgShapeIsEqual(copy, s), 1);
    // Thousandths of 1000 fit in 32 bits; billionths do not.
    CoordRef coarse;
    ASSERT_EQ(SgCoordRefSetXY(coarse, 0, 0, 1000), SG_SUCCESS);
    Shape small(coarse);
    ASSERT_EQ(fromWkt("POINT (1000 1000)", small), SG_SUCCESS);
    // 1000 * 1000 = 1,000,000 stored units, under the signed 32-bit limit of 2,147,483,647; the
    // fine grid below makes it 1,000,000,000,000.
    EXPECT_EQ(SgShapeIs32bitSafe(small), 1);
    CoordRef fine;
    ASSERT_EQ(SgCoordRefSetXY(fine, 0, 0, 1e9), SG_SUCCESS);
    Shape big(fine);
    ASSERT_EQ(fromWkt("POINT (1000 1000)", big), SG_SUCCESS);
    EXPECT_EQ(SgShapeIs32bitSafe(big), 0);
}
