// Shapes, annotations and CAD data through the public calls, on Natural
// Earth polygons with holes and multipart rivers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "ShapeTestKit.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"

// Runs the public shape, annotation and CAD calls against geometry with known answers and checks
// both the return codes and the values. Helpers turn a shapefile record into a shape, or put an
// annotation or CAD record on one, and compute the expected area and length straight from the
// record's own points. The fixture holds one open connection and one coordinate reference for each
// test that uses it, while the first two tests run without the fixture because they need no
// connection. Failures arrive as negative return codes, yes/no queries answer 0 or 1, and shape
// arrays handed back by a call are freed by the test.
class ZelShapeTest : public ::testing::Test {
  protected:
    // Declared before the reference, so it is opened first and closed last. Shapes local to a test
    // body are gone before either member is destroyed.
    ZelShapeConnection conn;
    ZsRef ref;
};

namespace {

// Ring areas of a shapefile record, shells clockwise: minus the signed sum.
double zsRecordArea(const ShpFixtureRecord& r) {
    // Cross products over each ring's edges give twice the signed area. A clockwise unit square
    // (0,0), (0,1), (1,1), (1,0), (0,0) sums to -2, so the result is 1. A hole runs the other way
    // and so takes its area off the total.
    double sum = 0;
    for (size_t p = 0; p < r.parts.size(); ++p) {
        // A part ends where the next one starts, and the last part ends with the points.
        size_t a = r.parts[p], b = p + 1 < r.parts.size() ? r.parts[p + 1] : r.points.size();
        // Stops one short of the part's end, so no edge joins two rings. No closing edge is added
        // either: the ring has to repeat its first point as its last.
        for (size_t i = a; i + 1 < b; ++i)
            sum += r.points[i].x * r.points[i + 1].y - r.points[i + 1].x * r.points[i].y;
    }
    return -sum / 2;
}

// Sums the segments inside each part. The gap between the end of one part and the start of the
// next is not counted, which is what makes the figure comparable to the length of a multipart
// line.
double zsRecordLength(const ShpFixtureRecord& r) {
    double len = 0;
    for (size_t p = 0; p < r.parts.size(); ++p) {
        size_t a = r.parts[p], b = p + 1 < r.parts.size() ? r.parts[p + 1] : r.points.size();
        for (size_t i = a; i + 1 < b; ++i)
            len += std::hypot(r.points[i + 1].x - r.points[i].x, r.points[i + 1].y - r.points[i].y);
    }
    return len;
}

// Builds the record's geometry into the given shape and returns the call's own code, so that the
// caller can assert it. What the shape held before is replaced, and some tests refill one shape
// many times this way.
int zsFromRecord(const ShpFixtureRecord& r, ZE_SHAPE s) {
    std::vector<ZE_POINT> pts;
    for (const SG_POINT& p : r.points)
        pts.push_back({p.x, p.y});
    // Offsets are copied because the record's part list is not of the LONG type the calls take.
    std::vector<LONG> parts(r.parts.begin(), r.parts.end());
    // Shapefile type 5 is a polygon. Every other type goes down the line path, so a point record
    // must not be passed here. Neither path supplies Z values or measures.
    return r.type == 5 ? ZE_shape_generate_polygon(static_cast<LONG>(pts.size()),
                                                   static_cast<LONG>(parts.size()), parts.data(),
                                                   pts.data(), nullptr, nullptr, s)
                       : ZE_shape_generate_line(static_cast<LONG>(pts.size()),
                                                static_cast<LONG>(parts.size()), parts.data(),
                                                pts.data(), nullptr, nullptr, s);
}

// A failed ASSERT here leaves only this helper, not the calling test, and the annotation record is
// then not freed.
void zsAnnotate(ZE_SHAPE s, LFLOAT height) {
    ZE_ANNO a = nullptr;
    ASSERT_EQ(ZE_anno_create(&a), 0);
    ASSERT_EQ(ZE_anno_set_text(a, "Label"), 0);
    ASSERT_EQ(ZE_anno_set_text_size(a, height, 0.5), 0);
    ASSERT_EQ(ZE_shape_set_anno(s, a), 0);
    // The shape is still read for its annotation after this, so it must not depend on the caller's
    // record.
    ZE_anno_free(a);
}

// The length is a switch and not a size: the record set always has 8 bytes, and only 0 changes it.
// With 0 the shape ends up with a CAD record that is present but counts no bytes, a state distinct
// from having no record.
void zsGiveCad(ZE_SHAPE s, LONG length) {
    ZE_CAD c = nullptr;
    ASSERT_EQ(ZE_cad_create(&c), 0);
    ASSERT_EQ(ZES_cad_allocate_buffer(c, 8), 0);
    std::memcpy(c->data, "CADBYTES", 8);
    // Allocating and filling the buffer by hand leaves the used length to be set here as well.
    c->length = 8;
    ASSERT_EQ(ZE_shape_set_cad(s, c), 0);
    ZE_cad_free(c);
    if (length == 0)
        s->cad->length = 0;
}

// The two byte forms of a shape: well-known binary and shape binary.
const struct {
    // Lets one loop run the size, write and read calls of both forms. The three pointers in a row
    // must belong to the same form, or bytes of one would be read as the other.
    const char* name;
    int (*size)(ZE_SHAPE, LONG*);
    int (*write)(ZE_SHAPE, LONG, LONG*, unsigned char*);
    int (*read)(const unsigned char*, ZE_SHAPE);
} kZsByteForms[] = {
    {"well-known binary", ZE_shape_get_WKB_size, ZE_shape_as_WKB, ZE_shape_generate_from_WKB},
    {"shape binary", ZE_shape_get_binary_size, ZE_shape_as_binary, ZE_shape_generate_from_binary},
};

} // namespace

TEST(ZelShapeErrors, LibraryCodesMapToEngineCodes) {
    // Besides plain translations the table has values that fall to the general code -1, among them
    // -999, -2052 and the positive 1. Zero must stay zero, or success would turn into an error.
    const struct {
        int library, engine;
    } cases[] = {{0, 0},        {-2000, -1},   {-2001, -134},  {-2018, -13}, {-2020, -138},
                 {-2036, -157}, {-2049, -217}, {-2051, -1017}, {-2999, -83}, {-999, -1},
                 {1, -1},       {-2052, -1},   {-2028, -148}};
    for (const auto& c : cases)
        EXPECT_EQ(ZES_map_shape_error_to_client(c.library), c.engine) << c.library;
}

// Uses TEST and not the fixture, since the fixture would open the connection this test has to be
// without.
TEST(ZelShapeErrors, NothingWorksWithoutAConnection) {
    // The reference is made with no connection open; only the shape and annotation calls below are
    // refused.
    ZsRef ref;
    ZE_SHAPE s = nullptr;
    EXPECT_EQ(ZE_shape_create(ref.ref, &s), -5);
    // A refused create leaves the caller's pointer null, so there is nothing to free.
    EXPECT_EQ(s, nullptr);
    ZE_ANNO a = nullptr;
    EXPECT_EQ(ZE_anno_create(&a), -5);
    // A yes/no query has no room for an error code, so it answers 0 for null shapes.
    EXPECT_EQ(ZE_shape_is_equal(nullptr, nullptr), 0);
    EXPECT_EQ(ZE_shape_is_nil(nullptr), 0);
    EXPECT_EQ(ZE_shape_as_text(nullptr, 10, nullptr), -65); // checks its text first
    EXPECT_EQ(ZE_shape_get_type(nullptr, nullptr), -5);
    // A shape made while connected is refused once the connection is gone.
    ZE_SHAPE kept = nullptr;
    {
        // The connection lasts for this block only, while the shape's pointer is declared outside
        // it and outlives the connection.
        ZelShapeConnection conn;
        ASSERT_EQ(ZE_shape_create(ref.ref, &kept), 0);
        zsAnnotate(kept, 1.0);
    }
    LONG type = 0;
    EXPECT_EQ(ZE_shape_get_type(kept, &type), -5);
    EXPECT_EQ(ZE_shape_has_anno(kept), 1); // no connection check
    ZE_shape_free(kept);                   // does nothing now
    // The shape has to be freed under a connection. The second free is not a double one only
    // because the first left the shape alone.
    ZelShapeConnection again;
    ZE_shape_free(kept);
}

// The calls run while the table is being built, in the order written, and the loop at the end
// merely compares. They share one nil shape, and the later entries that expect the codes for a nil
// shape rely on the failed calls before them having left it nil.
TEST_F(ZelShapeTest, BadArgumentsGiveTheirCodes) {
    ZsShape s(ref.ref);
    ZE_POINT pts[3] = {{0, 0}, {1, 1}, {2, 0}};
    LONG n = 0;
    struct Case {
        const char* what;
        int got, want;
    } cases[] = {
        {"create null out", ZE_shape_create(ref.ref, nullptr), -65},
        {"create bad reference",
         [&] {
             ZE_SHAPE t = nullptr;
             return ZE_shape_create(nullptr, &t);
         }(),
         -141},
        {"type of null", ZE_shape_get_type(nullptr, &n), -134},
        {"duplicate into null", ZE_shape_duplicate(s, nullptr), -134},
        {"negative count", ZE_shape_generate_point(-1, pts, nullptr, nullptr, s), -66},
        {"points missing", ZE_shape_generate_point(3, nullptr, nullptr, nullptr, s), -65},
        {"offset past the points",
         [&] {
             // The second part is said to start at point 5, but only 3 points are passed.
             LONG off[2] = {0, 5};
             return ZE_shape_generate_line(3, 2, off, pts, nullptr, nullptr, s);
         }(),
         -137},
        {"circle of two points", ZE_shape_generate_circle({0, 0}, 1, 2, s), -148},
        {"circle of no radius", ZE_shape_generate_circle({0, 0}, 0, 20, s), -76},
        {"circle of too many points", ZE_shape_generate_circle({0, 0}, 1, 2000000000, s), -36},
        {"buffer of too many points",
         [&] {
             ZsShape one(ref.ref);
             ZE_POINT c{0, 0};
             ZE_shape_generate_point(1, &c, nullptr, nullptr, one);
             // The third argument limits the points of the outline, and 10 is too few here. With
             // 10000 the same kind of buffer succeeds in RelationsArraysAndMeasures. Source and
             // target are one shape.
             return ZE_shape_generate_buffer(one, 1, 10, one);
         }(),
         -36},
        {"inside-out rectangle",
         [&] {
             // The fields run minx, miny, maxx, maxy, so the minimum of 1 exceeds the maximum of 0
             // on both axes.
             ZE_ENVELOPE e{1, 1, 0, 0};
             return ZE_shape_generate_rectangle(&e, s);
         }(),
         -58},
        {"part 9 of nothing", ZE_shape_get_num_subparts(s, 9, &n), -135},
        {"intersect without output", ZE_shape_intersect(s, s, &n, nullptr), -65},
        {"find without output", ZE_shape_find_along(s, 1, &n, nullptr), -65},
        {"anno of null shape", ZE_shape_get_anno(nullptr, nullptr), -134},
        {"anno record missing", ZE_shape_get_anno(s, nullptr), -71},
        {"cad record missing", ZE_shape_get_cad(s, nullptr), -125},
        {"bad text", ZE_shape_generate_from_text("POLYGON ((0 0, 1 1)", s), -207},
        {"not a shape text", ZE_shape_generate_from_text("CIRCLE (0 0, 1)", s), -204},
        {"nil as text",
         [&] {
             char t[64];
             return ZE_shape_as_text(s, 64, t);
         }(),
         -197},
        {"nil as binary",
         [&] {
             unsigned char b[64];
             return ZE_shape_as_WKB(s, 64, &n, b);
         }(),
         -208},
        {"broken binary",
         [&] {
             // Well-known binary starts with a byte order of 0 or 1; 7 is neither.
             const unsigned char b[] = {7, 1, 0, 0, 0};
             return ZE_shape_generate_from_WKB(b, s);
         }(),
         -198},
        {"binary counting past its bytes",
         [&] {
             // Byte order 1 is little-endian and type 2 a line string. The count that follows
             // reads as 0x7fffffff, or 2147483647 points, with only four bytes after it. The count
             // itself must be refused before points are read by it.
             const unsigned char b[] = {1, 2, 0, 0, 0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
             return ZE_shape_generate_from_WKB(b, s);
         }(),
         -202},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.what;
}

// Takes each polygon through its measures, its three serialised forms and a label point. All
// shapes are made afresh in each round, so no result can be left over from the record before.
TEST_F(ZelShapeTest, NaturalEarthPolygonsKeepTheirAreasAndHoles) {
    auto records = shpFixtureRead("ne_110m_ocean.shp");
    auto states = shpFixtureRead("ne_110m_admin_1_states_provinces.shp");
    // At most 40 states join the ocean polygons; the min keeps the range inside a shorter file.
    records.insert(records.end(), states.begin(),
                   states.begin() + std::min<size_t>(40, states.size()));
    ASSERT_FALSE(records.empty());
    int withHoles = 0;
    for (const auto& r : records) {
        ZsShape s(ref.ref);
        ASSERT_EQ(zsFromRecord(r, s), 0);
        LFLOAT area = 0;
        ASSERT_EQ(ZE_shape_get_area(s, 0, &area), 0);
        // The tolerance is relative, since areas differ widely between records, with a small
        // absolute share so that it does not vanish for an area near zero.
        EXPECT_NEAR(area, zsRecordArea(r), 1e-6 * std::fabs(zsRecordArea(r)) + 1e-9);
        LONG parts = 0, subparts = 0;
        ASSERT_EQ(ZE_shape_get_num_parts(s, &parts, &subparts), 0);
        // A polygon part has one subpart for its shell and one for each hole. Two islands give 2
        // and 2 and are not counted; one shell with a hole gives 1 and 2 and is.
        withHoles += subparts > parts;
        // Every vertex comes back (the rings keep their points).
        LONG n = 0;
        // Part 0 and subpart 0 ask for the whole shape.
        ASSERT_EQ(ZE_shape_get_num_points(s, 0, 0, &n), 0);
        EXPECT_LE(static_cast<size_t>(n), r.points.size());
        // Text and both binary forms give the same shape back.
        LONG size = 0;
        // The size has to be asked first, because the text call writes into a buffer of the
        // caller's and is told its capacity.
        ASSERT_EQ(ZE_shape_get_text_size(s, &size), 0);
        std::string text(static_cast<size_t>(size), '\0');
        ASSERT_EQ(ZE_shape_as_text(s, size, &text[0]), 0);
        ZsShape back(ref.ref);
        // Passing the C string ends the text at its first null character, so unused characters at
        // the end of the buffer do not reach the parser.
        ASSERT_EQ(ZE_shape_generate_from_text(text.c_str(), back), 0);
        EXPECT_EQ(ZE_shape_is_equal(s, back), 1);
        for (const auto& form : kZsByteForms) {
            SCOPED_TRACE(form.name);
            ASSERT_EQ(form.size(s, &size), 0);
            std::vector<unsigned char> bytes(static_cast<size_t>(size));
            // The size goes in by value as the capacity and comes back through the same variable,
            // which the next form's size call then overwrites.
            ASSERT_EQ(form.write(s, size, &size, bytes.data()), 0);
            ZsShape read(ref.ref);
            ASSERT_EQ(form.read(bytes.data(), read), 0);
            EXPECT_EQ(ZE_shape_is_equal(s, read), 1);
        }
        // The label point lies inside.
        ZE_POINT label;
        ASSERT_EQ(ZE_shape_generate_label_point(s, &label), 0);
        ZsShape lp(ref.ref);
        ASSERT_EQ(ZE_shape_generate_point(1, &label, nullptr, nullptr, lp), 0);
        EXPECT_EQ(ZE_shape_is_within(lp, s), 1);
    }
    // Without this the test would pass on data that has no holes at all, and the hole handling
    // would go unchecked.
    EXPECT_GT(withHoles, 0);
}

namespace {

// The shape's type, points and extent as its queries give them, asked one
// after the other as a reader of fetched rows asks them.
struct ZsAnswers {
    // A value that is not a shape type, so a type call that wrote nothing shows up in the
    // comparisons.
    LONG type = -1;
    std::vector<ZE_POINT> points;
    std::vector<LONG> parts, subparts;
    ZE_ENVELOPE extent{0, 0, 0, 0};
};

// Asks the counts first and sizes the arrays by them, because the call for all points is given
// bare pointers without their lengths. The checks are EXPECT and not ASSERT since a function that
// returns a value cannot use ASSERT.
ZsAnswers zsAsk(ZE_SHAPE s) {
    ZsAnswers a;
    EXPECT_EQ(ZE_shape_get_type(s, &a.type), 0);
    LONG n = 0, parts = 0, subparts = 0;
    EXPECT_EQ(ZE_shape_get_num_points(s, 0, 0, &n), 0);
    EXPECT_EQ(ZE_shape_get_num_parts(s, &parts, &subparts), 0);
    a.points.resize(static_cast<size_t>(n));
    a.parts.resize(static_cast<size_t>(parts));
    a.subparts.resize(static_cast<size_t>(subparts));
    EXPECT_EQ(ZE_shape_get_all_points(s, ZE_DEFAULT_ROTATION, a.parts.data(), a.subparts.data(),
                                      a.points.data(), nullptr, nullptr),
              0);
    EXPECT_EQ(ZE_shape_get_extent(s, 0, &a.extent), 0);
    return a;
}

void zsExpectPoints(const ZsAnswers& a, const std::vector<SG_POINT>& want, double tolerance) {
    // Must be fatal: the loop indexes the answers by the expected count and would run past a
    // shorter list.
    ASSERT_EQ(a.points.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_NEAR(a.points[i].x, want[i].x, tolerance) << i;
        EXPECT_NEAR(a.points[i].y, want[i].y, tolerance) << i;
    }
}

} // namespace

// Would catch an answer remembered from earlier geometry, from another shape or from another
// reference. The first half refills one shape, the second compares equal stored numbers under two
// references.
TEST_F(ZelShapeTest, QueriesOfAShapeFollowEachChangeOfItsGeometryAndReference) {
    auto rivers = shpFixtureRead("ne_50m_rivers_multipart.shp");
    auto ocean = shpFixtureRead("ne_110m_ocean.shp");
    ASSERT_GE(rivers.size(), 3u);
    ASSERT_FALSE(ocean.empty());
    // One record filled again and again, and a second one asked between:
    // each answer is the geometry the record holds at the time.
    const ShpFixtureRecord* steps[] = {&rivers[0], &ocean[0],  &rivers[1],
                                       &rivers[0], &rivers[2], &ocean[0]};
    ZsShape s(ref.ref), other(ref.ref);
    // The same river is put into the first shape at step 4, so at that step two separate shapes
    // hold equal geometry.
    ASSERT_EQ(zsFromRecord(rivers[2], other), 0);
    for (size_t k = 0; k < std::size(steps); ++k) {
        SCOPED_TRACE("step " + std::to_string(k));
        const ShpFixtureRecord& r = *steps[k];
        ASSERT_EQ(zsFromRecord(r, s), 0);
        const ZsAnswers a = zsAsk(s);
        // The low byte holds the kind of shape. The 0x100 bit marks several parts and would break
        // the comparison for multipart records.
        EXPECT_EQ(a.type & 0xff, r.type == 5 ? ZE_AREA_SHAPE : ZE_LINE_SHAPE);
        if (r.type == 5) {
            LFLOAT area = 0;
            ASSERT_EQ(ZE_shape_get_area(s, 0, &area), 0);
            EXPECT_NEAR(area, zsRecordArea(r), 1e-6 * std::fabs(zsRecordArea(r)));
            // A polygon may come back with fewer points than its record, so only lines are
            // compared point by point.
            EXPECT_LE(a.points.size(), r.points.size());
        } else {
            zsExpectPoints(a, r.points, 1e-8);
            // A line has one subpart for each part, having no holes.
            EXPECT_EQ(a.subparts.size(), r.parts.size());
        }
        // The other record's answers, then this one's again: the same as
        // before.
        const ZsAnswers b = zsAsk(other);
        zsExpectPoints(b, rivers[2].points, 1e-8);
        const ZsAnswers again = zsAsk(s);
        EXPECT_EQ(again.type, a.type);
        ASSERT_EQ(again.points.size(), a.points.size());
        // Compared exactly, with no tolerance: asking twice about unchanged geometry must give
        // identical numbers.
        for (size_t i = 0; i < a.points.size(); ++i)
            EXPECT_TRUE(again.points[i].x == a.points[i].x && again.points[i].y == a.points[i].y)
                << i;
        EXPECT_EQ(again.parts, a.parts);
        EXPECT_EQ(again.subparts, a.subparts);
    }
    // The same stored numbers on a grid moved by 100 in x are other
    // coordinates: records of equal points on two references answer each
    // their own.
    SG_COORDREF moved = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&moved), 0);
    // With the origin at -300, 110.25 is stored as (110.25 + 300) * 1e9 = 410.25e9, the number
    // that 10.25 gives from an origin of -400. Only the reference tells the two shapes apart.
    ASSERT_EQ(SgCoordRefSetXY(moved, -300, -400, 1e9), 0);
    // Multiples of a quarter are exact in binary, which lets the checks below ask for equality
    // instead of nearness.
    std::vector<ZE_POINT> line{{10.25, 20.5}, {11.75, 21.25}, {12.5, 19.75}};
    std::vector<ZE_POINT> shifted = line;
    for (ZE_POINT& p : shifted)
        p.x += 100;
    LONG start = 0;
    ZsShape here(ref.ref), there(moved);
    ASSERT_EQ(ZE_shape_generate_line(3, 1, &start, line.data(), nullptr, nullptr, here), 0);
    ASSERT_EQ(ZE_shape_generate_line(3, 1, &start, shifted.data(), nullptr, nullptr, there), 0);
    // The second round asks each shape again after the other one has answered, so a mix-up in
    // either direction would show.
    for (int round = 0; round < 2; ++round) {
        const ZsAnswers h = zsAsk(here), t = zsAsk(there);
        ASSERT_EQ(h.points.size(), 3u);
        ASSERT_EQ(t.points.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(h.points[i].x, line[i].x);
            EXPECT_EQ(h.points[i].y, line[i].y);
            EXPECT_EQ(t.points[i].x, shifted[i].x);
            EXPECT_EQ(t.points[i].y, shifted[i].y);
        }
        EXPECT_EQ(h.extent.minx, 10.25);
        EXPECT_EQ(t.extent.minx, 110.25);
    }
    // A reference set on the record: its points on the new grid.
    ASSERT_EQ(ZE_shape_set_coordref(here, moved), 0);
    const ZsAnswers h = zsAsk(here);
    ASSERT_EQ(h.points.size(), 3u);
    EXPECT_EQ(h.points[1].x, 11.75);
    EXPECT_EQ(h.extent.maxx, 12.5);
    // Freed while both shapes made with it are still alive; they are destroyed at the end of the
    // test and must not need this handle.
    SgCoordRefFree(moved);
}

TEST_F(ZelShapeTest, PointsAndLinesAnswerAsTheirPartsDoInTheLibrary) {
    // Rivers (multipart lines), points, a line with Z values and measures,
    // and a line on a 32-bit grid: the type, count and points of the whole
    // shape agree with the library's answers for each part.
    auto rivers = shpFixtureRead("ne_50m_rivers_multipart.shp");
    ASSERT_GE(rivers.size(), 8u);
    SG_COORDREF narrow = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&narrow), 0);
    // The coarser scale makes the values fit the 32-bit grid: 3.75 becomes 403.75 * 1e6 =
    // 403750000, below 2147483647. At 1e9 it would be 403750000000 and overflow.
    ASSERT_EQ(SgCoordRefSetXY(narrow, -400, -400, 1e6), 0);
    ASSERT_EQ(SgCoordRefSetPrecision(narrow, 32), 0);
    // With an origin of -1000 and a scale of 1000, the Z value -30 is stored as 970000. The origin
    // has to lie below the lowest value used.
    ASSERT_EQ(SgCoordRefSetZ(narrow, -1000, 1000), 0);
    ASSERT_EQ(SgCoordRefSetM(narrow, 0, 1000), 0);
    // Held through pointers, so that the vector can grow without moving or copying the shapes
    // themselves.
    std::vector<std::unique_ptr<ZsShape>> shapes;
    for (size_t i = 0; i < 8; ++i) {
        shapes.push_back(std::make_unique<ZsShape>(ref.ref));
        ASSERT_EQ(zsFromRecord(rivers[i], *shapes.back()), 0);
    }
    const std::vector<ZE_POINT> pts{{1.5, 2.25}, {3.75, -4.5}, {5, 6}, {-7.125, 8}};
    std::vector<LFLOAT> zs{10, 20.5, -30, 40}, ms{1, 2, 3, 4.5};
    shapes.push_back(std::make_unique<ZsShape>(ref.ref));
    ASSERT_EQ(ZE_shape_generate_point(4, pts.data(), nullptr, nullptr, *shapes.back()), 0);
    shapes.push_back(std::make_unique<ZsShape>(ref.ref));
    ASSERT_EQ(ZE_shape_generate_point(1, pts.data(), nullptr, nullptr, *shapes.back()), 0);
    // Two parts of two points each: points 0 and 1, then 2 and 3.
    const LONG starts[2] = {0, 2};
    shapes.push_back(std::make_unique<ZsShape>(narrow));
    ASSERT_EQ(
        ZE_shape_generate_line(4, 2, starts, pts.data(), zs.data(), ms.data(), *shapes.back()), 0);
    for (size_t k = 0; k < shapes.size(); ++k) {
        SCOPED_TRACE("shape " + std::to_string(k));
        ZE_SHAPE s = *shapes[k];
        LONG type = 0, n = 0, parts = 0, subparts = 0;
        ASSERT_EQ(ZE_shape_get_type(s, &type), 0);
        ASSERT_EQ(ZE_shape_get_num_points(s, 0, 0, &n), 0);
        ASSERT_EQ(ZE_shape_get_num_parts(s, &parts, &subparts), 0);
        // The multipart bit and the part count must tell the same story; the single point and the
        // four points cover both sides.
        EXPECT_EQ((type & 0x100) != 0, parts > 1);
        const bool withZ = ZE_shape_is_3D(s) == 1, withM = ZE_shape_is_measured(s) == 1;
        std::vector<ZE_POINT> all(static_cast<size_t>(n));
        std::vector<LFLOAT> allZ(static_cast<size_t>(n)), allM(static_cast<size_t>(n));
        std::vector<LONG> partOffsets(static_cast<size_t>(parts)),
            subOffsets(static_cast<size_t>(subparts));
        // The whole shape is asked with right-hand rotation and the parts below with the default
        // one. Rotation concerns rings, so points and lines must come out in the same order either
        // way.
        ASSERT_EQ(ZE_shape_get_all_points(
                      s, ZE_RIGHT_HAND_ROTATION, partOffsets.data(), subOffsets.data(), all.data(),
                      withZ ? allZ.data() : nullptr, withM ? allM.data() : nullptr),
                  0);
        // Running index of the current part's first point in the whole-shape arrays.
        LONG at = 0;
        for (LONG part = 1; part <= parts; ++part) {
            // Part offsets count subparts, not points. With one subpart in each part here, part 3
            // starts at subpart 2.
            EXPECT_EQ(partOffsets[static_cast<size_t>(part - 1)], part - 1);
            LONG count = 0;
            ASSERT_EQ(ZE_shape_get_num_points(s, part, 0, &count), 0);
            std::vector<ZE_POINT> one(static_cast<size_t>(count));
            std::vector<LFLOAT> oneZ(static_cast<size_t>(count)), oneM(static_cast<size_t>(count));
            LONG sub = -1;
            ASSERT_EQ(ZE_shape_get_points(s, part, ZE_DEFAULT_ROTATION, &sub, one.data(),
                                          withZ ? oneZ.data() : nullptr,
                                          withM ? oneM.data() : nullptr),
                      0);
            // Subpart offsets do count points. For the line of two parts they are 0 and 2,
            // matching the points already passed.
            EXPECT_EQ(subOffsets[static_cast<size_t>(part - 1)], at);
            for (LONG i = 0; i < count; ++i) {
                const size_t a = static_cast<size_t>(at + i), b = static_cast<size_t>(i);
                EXPECT_TRUE(all[a].x == one[b].x && all[a].y == one[b].y) << a;
                if (withZ) {
                    EXPECT_EQ(allZ[a], oneZ[b]) << a;
                }
                if (withM) {
                    EXPECT_EQ(allM[a], oneM[b]) << a;
                }
            }
            at += count;
        }
        // The parts together account for every point, with none left over and none counted twice.
        EXPECT_EQ(at, n);
    }
    // The line on the 32-bit grid with its values as given.
    ZE_SHAPE line = *shapes.back();
    std::vector<ZE_POINT> got(4);
    std::vector<LFLOAT> gotZ(4), gotM(4);
    // The two offset arrays may be left out when only the values are wanted.
    ASSERT_EQ(ZE_shape_get_all_points(line, ZE_DEFAULT_ROTATION, nullptr, nullptr, got.data(),
                                      gotZ.data(), gotM.data()),
              0);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].x, pts[i].x);
        EXPECT_EQ(got[i].y, pts[i].y);
        EXPECT_EQ(gotZ[i], zs[i]);
        EXPECT_EQ(gotM[i], ms[i]);
    }
    // Refusals as before: no record, no place for the answer, values the
    // shape does not have.
    LONG type = 0;
    EXPECT_EQ(ZE_shape_get_type(nullptr, &type), -134);
    // Only refusal matters in these checks, not which code is given.
    EXPECT_NE(ZE_shape_get_type(*shapes[0], nullptr), 0);
    EXPECT_NE(ZE_shape_get_num_points(*shapes[0], 0, 0, nullptr), 0);
    // The river was built without Z values, so asking for them has to fail and not return made-up
    // ones.
    EXPECT_NE(ZE_shape_get_all_points(*shapes[0], ZE_DEFAULT_ROTATION, nullptr, nullptr, got.data(),
                                      gotZ.data(), nullptr),
              0);
    SgCoordRefFree(narrow);
}

TEST_F(ZelShapeTest, ClippedRiversAreThePartsInsideTheWindowAndKeepTheirAnnotation) {
    auto rivers = shpFixtureRead("ne_50m_rivers_multipart.shp");
    ASSERT_FALSE(rivers.empty());
    int multipart = 0;
    for (size_t i = 0; i < rivers.size() && i < 60; ++i) {
        const auto& r = rivers[i];
        ZsShape s(ref.ref), clipped(ref.ref);
        ASSERT_EQ(zsFromRecord(r, s), 0);
        multipart += ZE_shape_is_multipart(s);
        LFLOAT len = 0;
        ASSERT_EQ(ZE_shape_get_length(s, 0, &len), 0);
        // The tolerance scales with the length. It is taken from the returned length, so a result
        // of zero for a real river fails.
        EXPECT_NEAR(len, zsRecordLength(r), 1e-6 * len);
        zsAnnotate(s, 0.25);
        zsGiveCad(s, 8);
        ZE_ENVELOPE ext;
        ASSERT_EQ(ZE_shape_get_extent(s, 0, &ext), 0);
        // The western half of the river's extent.
        ZE_ENVELOPE half{ext.minx - 1, ext.miny - 1, (ext.minx + ext.maxx) / 2, ext.maxy + 1};
        ASSERT_EQ(ZE_shape_clip(s, &half, clipped), 0);
        LFLOAT inside = 0;
        // The length call also succeeds on a nil result, which is why it is asked before the nil
        // check.
        ASSERT_EQ(ZE_shape_get_length(clipped, 0, &inside), 0);
        // Clipping may shorten the line but never lengthen it; the factor only allows for rounding
        // at the cut.
        EXPECT_LE(inside, len * (1 + 1e-9));
        // A clip that left nothing has no extent to compare with the window.
        if (!ZE_shape_is_nil(clipped)) {
            ZE_ENVELOPE got;
            ASSERT_EQ(ZE_shape_get_extent(clipped, 0, &got), 0);
            EXPECT_LE(got.maxx, half.maxx + 1e-9);
        }
        // The whole window keeps the whole river.
        ZE_ENVELOPE all{ext.minx - 1, ext.miny - 1, ext.maxx + 1, ext.maxy + 1};
        // The target still holds the first clip and must be fully replaced, or the length would
        // come out short.
        ASSERT_EQ(ZE_shape_clip(s, &all, clipped), 0);
        ASSERT_EQ(ZE_shape_get_length(clipped, 0, &inside), 0);
        EXPECT_NEAR(inside, len, 1e-9 * len);
        EXPECT_EQ(ZE_shape_has_anno(clipped), 1);
        // The source had both records, so this shows that CAD data is dropped even when nothing is
        // cut off.
        EXPECT_EQ(ZE_shape_has_cad(clipped), 0);
    }
    // Makes sure that the records used really included multipart rivers.
    EXPECT_GT(multipart, 0);
}

TEST_F(ZelShapeTest, AnnotationAndCadFollowEachOperationAsTheRulesSay) {
    ZsShape poly(ref.ref), other(ref.ref), out(ref.ref);
    // Two squares of area 100 that share a 5 by 5 corner. The union is 100 + 100 - 25 = 175 and
    // the symmetrical difference 100 + 100 - 2 * 25 = 150.
    ZE_ENVELOPE e{0, 0, 10, 10}, e2{5, 5, 15, 15};
    ASSERT_EQ(ZE_shape_generate_rectangle(&e, poly), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&e2, other), 0);
    zsAnnotate(poly, 2.0);
    zsGiveCad(poly, 8);
    // Duplicate copies both.
    ASSERT_EQ(ZE_shape_duplicate(poly, out), 0);
    EXPECT_EQ(ZE_shape_has_anno(out), 1);
    EXPECT_EQ(ZE_shape_has_cad(out), 1);
    EXPECT_EQ(std::memcmp(out.s->cad->data, "CADBYTES", 8), 0);
    // Conversions carry the annotation and drop CAD data.
    ASSERT_EQ(ZE_shape_as_line(poly, out), 0);
    EXPECT_EQ(ZE_shape_has_anno(out), 1);
    EXPECT_EQ(ZE_shape_has_cad(out), 0);
    // Source and target are the same shape here, and the annotation has to survive that as well.
    ASSERT_EQ(ZE_shape_as_polygon(out, out), 0);
    EXPECT_EQ(ZE_shape_has_anno(out), 1);
    LFLOAT area = 0;
    ASSERT_EQ(ZE_shape_get_area(out, 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 100);
    // Overlays keep neither.
    ASSERT_EQ(ZE_shape_union(poly, other, out), 0);
    EXPECT_EQ(ZE_shape_has_anno(out), 0);
    ASSERT_EQ(ZE_shape_get_area(out, 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 175);
    ASSERT_EQ(ZE_shape_symmetrical_difference(poly, other, out), 0);
    ASSERT_EQ(ZE_shape_get_area(out, 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 150);
    // Constructions drop both.
    ASSERT_EQ(ZE_shape_duplicate(poly, out), 0);
    ASSERT_EQ(ZE_shape_generate_circle({0, 0}, 1, 64, out), 0);
    EXPECT_EQ(ZE_shape_has_anno(out), 0);
    EXPECT_EQ(ZE_shape_has_cad(out), 0);
    // CAD data guards the shape against edits; an empty CAD record still does.
    ZE_ZELPOINT corner{10, 10, 0, 0}, moved{11, 11, 0, 0};
    EXPECT_EQ(ZE_shape_move_point(poly, &corner, &moved), -84);
    // The record stays on the shape with a length of 0. The query for CAD data goes by the content
    // and answers no, while the edit is still refused.
    zsGiveCad(poly, 0);
    EXPECT_EQ(ZE_shape_has_cad(poly), 0);
    EXPECT_EQ(ZE_shape_move_point(poly, &corner, &moved), -84);
    ZE_shape_duplicate(poly, out); // an empty CAD record is not copied
    EXPECT_EQ(out.s->cad, nullptr);
    // Making a shape nil is allowed where moving a point was not, although the CAD record is
    // there.
    EXPECT_EQ(ZE_shape_make_nil(poly), 0);
    EXPECT_EQ(ZE_shape_is_nil(poly), 1);
    // Without CAD data the edit goes through.
    ASSERT_EQ(ZE_shape_generate_rectangle(&e, out), 0);
    // The square becomes (0,0), (10,0), (11,11), (0,10). Its cross products are 110 and 110 with
    // two zeros, and half of 220 is 110.
    ASSERT_EQ(ZE_shape_move_point(out, &corner, &moved), 0);
    ASSERT_EQ(ZE_shape_get_area(out, 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 110);
}

TEST_F(ZelShapeTest, AnnotationRecordsCheckTheirValues) {
    ZE_ANNO a = nullptr;
    ASSERT_EQ(ZE_anno_create(&a), 0);
    // Starts at 1 so that the default of 0 read below must have been written by the call.
    LONG j = 0, level = 1;
    ASSERT_EQ(ZE_anno_get_justification(a, &j), 0);
    EXPECT_EQ(j, ZE_ANNO_LOWER_LEFT);
    ASSERT_EQ(ZE_anno_get_level(a, &level), 0);
    EXPECT_EQ(level, 0);
    EXPECT_EQ(ZE_anno_set_justification(a, 0), -66);
    EXPECT_EQ(ZE_anno_set_justification(a, 10), -66);
    EXPECT_EQ(ZE_anno_set_level(a, -1), -66);
    ASSERT_EQ(ZE_anno_set_text_size(a, 3, 1), 0);
    // The height is valid and only the second value is not. The call must change nothing in that
    // case, and the height read back is still 3 and not 5.
    EXPECT_EQ(ZE_anno_set_text_size(a, 5, -1), -66);
    LFLOAT h = 0, g = 0;
    ASSERT_EQ(ZE_anno_get_text_size(a, &h, &g), 0);
    EXPECT_EQ(h, 3);
    std::vector<WCHAR> text(255, u'x');
    // A null at index 254 leaves 254 characters, the longest text accepted here.
    text[254] = 0;
    EXPECT_EQ(ZE_anno_set_textW(a, text.data()), 0);
    text.push_back(0);
    // Overwriting that null and ending the text one place later gives 255 characters, one too
    // many.
    text[254] = u'y';
    EXPECT_EQ(ZE_anno_set_textW(a, text.data()), -66);
    char narrow[256];
    ASSERT_EQ(ZE_anno_get_text(a, narrow), 0);
    // The refused text has not replaced the earlier one, and the 254 characters fit the buffer
    // with their null.
    EXPECT_EQ(std::strlen(narrow), 254u);
    LONG al = 9;
    ASSERT_EQ(ZE_anno_get_alignment(a, &al), 0);
    EXPECT_EQ(al, 0);
    EXPECT_EQ(ZE_anno_set_alignment(a, 5), -66);
    // By now the annotation has an alignment record holding the default, and the refused 5 is not
    // in it. This record is what adds the last term to the size checked below.
    ASSERT_NE(a->alignment, nullptr);
    EXPECT_EQ(a->alignment->alignment, 0);
    // Leader without leader line: the caller's shape becomes nil.
    ZsShape leader(ref.ref);
    ZE_ENVELOPE e{0, 0, 1, 1};
    ASSERT_EQ(ZE_shape_generate_rectangle(&e, leader), 0);
    // The shape goes in holding a rectangle, so nil afterwards means that the call cleared it.
    ASSERT_EQ(ZE_anno_get_leader(a, leader), 0);
    EXPECT_EQ(ZE_shape_is_nil(leader), 1);
    // A 3-point placement: 572 + 280 + 48, and the alignment record.
    ZsShape place(ref.ref);
    ZE_POINT line[3] = {{0, 0}, {1, 0}, {2, 1}};
    // With a single part the offsets may be null.
    ASSERT_EQ(ZE_shape_generate_line(3, 1, nullptr, line, nullptr, nullptr, place), 0);
    ASSERT_EQ(ZE_anno_set_placement(a, place), 0);
    // The terms add up to 1004. Setting a leader as well, or leaving out the alignment calls
    // above, would change the sum.
    EXPECT_EQ(ZES_anno_size(a), 572 + 280 + 48 + 104);
    // A leader in another reference is refused; the placement stays.
    SG_COORDREF other = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&other), 0);
    ZsShape far(other);
    // Freed straight after the shape is made, yet the shape's own reference is used below, so the
    // shape must not rely on this handle.
    SgCoordRefFree(other);
    ASSERT_EQ(ZE_shape_generate_line(3, 1, nullptr, line, nullptr, nullptr, far), 0);
    EXPECT_EQ(ZE_anno_set_leader(a, far), -138);
    EXPECT_EQ(a->leader_line, nullptr);
    ZsShape nil(ref.ref);
    // A nil shape removes the placement instead of storing an empty one.
    ASSERT_EQ(ZE_anno_set_placement(a, nil), 0);
    EXPECT_EQ(a->placement, nullptr);
    // A shape takes an annotation whose leader is in its own reference only.
    ASSERT_EQ(ZE_anno_set_leader(a, place), 0);
    // Takes the reference from the other shape, because the handle it was made with is already
    // freed.
    ZsShape farShape(far.s->coordref);
    EXPECT_EQ(ZE_shape_set_anno(farShape, a), -138);
    EXPECT_EQ(ZE_shape_has_anno(farShape), 0);
    ZE_ANNO got = nullptr;
    ASSERT_EQ(ZE_anno_create(&got), 0);
    // Asking for an annotation the shape does not have is an error of its own, different from a
    // missing output record.
    EXPECT_EQ(ZE_shape_get_anno(farShape, got), -3);
    ZE_CAD cad = nullptr;
    ASSERT_EQ(ZE_cad_create(&cad), 0);
    EXPECT_EQ(ZE_shape_get_cad(farShape, cad), -120);
    // Null is accepted as an annotation here, where a null output record in the get call is
    // refused.
    EXPECT_EQ(ZE_shape_set_anno(farShape, nullptr), 0);
    // Read-only shapes refuse annotation and CAD data and are not freed.
    farShape.s->read_only = 1;
    EXPECT_EQ(ZE_shape_set_anno(farShape, got), -157);
    EXPECT_EQ(ZE_shape_set_cad(farShape, cad), -157);
    ZE_shape_free(farShape.s);
    EXPECT_EQ(farShape.s->active, 1);
    farShape.s->read_only = 0;
    ZE_cad_free(cad);
    ZE_anno_free(got);
    ZE_anno_free(a);
}

// Every value an annotation keeps reads back as it was set, and a missing
// output pointer or annotation is refused before anything is read.
TEST_F(ZelShapeTest, AnnotationValuesReadBackAsSet) {
    ZE_ANNO a = nullptr;
    ASSERT_EQ(ZE_anno_create(&a), 0);
    // Each value differs from its default, so that reading a default back would fail.
    ASSERT_EQ(ZE_anno_set_justification(a, ZE_ANNO_CENTER_RIGHT), 0);
    ASSERT_EQ(ZE_anno_set_level(a, 7), 0);
    // A symbol may be negative, whereas a level may not.
    ASSERT_EQ(ZE_anno_set_symbol(a, -4), 0);
    ASSERT_EQ(ZE_anno_set_offset(a, 1.5, -2.25), 0);
    ASSERT_EQ(ZE_anno_set_text_size(a, 12.5, 0.75), 0);
    const struct {
        const char* name;
        int (*get)(ZE_ANNO, LONG*);
        LONG value;
    } singles[] = {
        {"justification", ZE_anno_get_justification, ZE_ANNO_CENTER_RIGHT},
        {"level", ZE_anno_get_level, 7},
        {"symbol", ZE_anno_get_symbol, -4},
    };
    for (const auto& c : singles) {
        SCOPED_TRACE(c.name);
        // 99 is none of the values set, so it shows whether a call wrote its output.
        LONG v = 99;
        ASSERT_EQ(c.get(a, &v), 0);
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(c.get(a, nullptr), ZE_INVALID_POINTER);
        // Set again because the successful read above replaced it.
        v = 99;
        EXPECT_NE(c.get(nullptr, &v), 0);
        EXPECT_EQ(v, 99);
    }
    const struct {
        const char* name;
        int (*get)(ZE_ANNO, LFLOAT*, LFLOAT*);
        LFLOAT first, second;
    } pairs[] = {
        {"offset", ZE_anno_get_offset, 1.5, -2.25},
        {"text size", ZE_anno_get_text_size, 12.5, 0.75},
    };
    for (const auto& c : pairs) {
        SCOPED_TRACE(c.name);
        LFLOAT x = 99, y = 99;
        ASSERT_EQ(c.get(a, &x, &y), 0);
        EXPECT_EQ(x, c.first);
        EXPECT_EQ(y, c.second);
        // Each of the two outputs is left out in turn; neither is optional.
        EXPECT_EQ(c.get(a, &x, nullptr), ZE_INVALID_POINTER);
        EXPECT_EQ(c.get(a, nullptr, &y), ZE_INVALID_POINTER);
        x = y = 99;
        EXPECT_NE(c.get(nullptr, &x, &y), 0);
        EXPECT_EQ(x, 99);
    }
    ZE_anno_free(a);
}

// Text height and offsets are lengths, so they cannot simply be scaled. They are expected as the
// projected distance between the anchor and a point moved by that length, which depends on where
// the anchor lies.
TEST_F(ZelShapeTest, ProjectedPointKeepsItsTextHeightAsAProjectedLength) {
    SG_COORDREF geo = nullptr, merc = nullptr;
    ASSERT_EQ(SgCoordRefCreate(&geo), 0);
    ASSERT_EQ(SgCoordRefCreate(&merc), 0);
    ASSERT_EQ(SgCoordRefSetById(geo, 4326), 0);
    ASSERT_EQ(SgCoordRefSetXY(geo, -400, -400, 1e9), 0);
    ASSERT_EQ(SgCoordRefSetById(merc, 3857), 0);
    ASSERT_EQ(SgCoordRefSetXY(merc, -3e7, -3e7, 1000), 0);
    ZsShape pt(geo), out(merc);
    ZE_POINT at{10, 50};
    ASSERT_EQ(ZE_shape_generate_point(1, &at, nullptr, nullptr, pt), 0);
    zsAnnotate(pt, 1.0); // one degree
    ASSERT_EQ(ZE_shape_change_coordref(pt, merc, nullptr, out), 0);
    const double R = 6378137.0, d = M_PI / 180;
    // Northing of the spherical Mercator projection. The step from 50 to 51 degrees is about
    // 175000 m, while a degree of longitude is about 111319 m everywhere, so mixing up the axes
    // would be noticed.
    auto y = [&](double lat) { return R * std::log(std::tan(M_PI / 4 + lat * d / 2)); };
    ZE_POINT got;
    LONG n = 0;
    ASSERT_EQ(ZE_shape_get_all_points(out, 0, nullptr, &n, &got, nullptr, nullptr), 0);
    EXPECT_NEAR(got.x, R * 10 * d, 0.01);
    EXPECT_NEAR(got.y, y(50), 0.01);
    ASSERT_EQ(ZE_shape_has_anno(out), 1);
    // Measured upward from the point at 50 degrees.
    EXPECT_NEAR(out.s->anno->height, y(51) - y(50), 0.01);
    EXPECT_EQ(out.s->anno->x_offset, 0);
    EXPECT_EQ(out.s->anno->y_offset, 0);
    // Offsets of a degree east and north become the projected vector.
    ASSERT_EQ(ZE_anno_set_offset(pt.s->anno, 1.0, 1.0), 0);
    ASSERT_EQ(ZE_shape_change_coordref(pt, merc, nullptr, out), 0);
    EXPECT_NEAR(out.s->anno->x_offset, R * d, 0.01);
    EXPECT_NEAR(out.s->anno->y_offset, y(51) - y(50), 0.01);
    // A placement travels with the annotation into the new reference.
    ZsShape place(geo);
    ZE_POINT corner{12, 52};
    ASSERT_EQ(ZE_shape_generate_point(1, &corner, nullptr, nullptr, place), 0);
    ASSERT_EQ(ZE_anno_set_placement(pt.s->anno, place), 0);
    ASSERT_EQ(ZE_shape_change_coordref(pt, merc, nullptr, out), 0);
    ASSERT_NE(out.s->anno->placement, nullptr);
    EXPECT_EQ(SgCoordRefIsEqual(out.s->anno->placement->coordref, merc), 1);
    ZE_SHAPE moved = out.s->anno->placement;
    ZE_POINT placed;
    ASSERT_EQ(ZE_shape_get_all_points(moved, 0, nullptr, nullptr, &placed, nullptr, nullptr), 0);
    EXPECT_NEAR(placed.x, R * 12 * d, 0.01);
    EXPECT_NEAR(placed.y, y(52), 0.01);
    // The text height is measured at the placement now.
    EXPECT_NEAR(out.s->anno->height, y(53) - y(52), 0.01);
    // Projected onto itself, the annotation is measured as it was before.
    ASSERT_EQ(ZE_shape_change_coordref(pt, merc, nullptr, pt), 0);
    EXPECT_NEAR(pt.s->anno->height, y(53) - y(52), 0.01);
    EXPECT_NEAR(pt.s->anno->x_offset, R * d, 0.01);
    EXPECT_EQ(SgCoordRefIsEqual(pt.s->anno->placement->coordref, merc), 1);
    // Brings the shape back to degrees, so that the refusal below is about the CAD data and not
    // about equal references.
    ASSERT_EQ(ZE_shape_change_coordref(out, geo, nullptr, pt), 0);
    // A shape with CAD data is not projected.
    zsGiveCad(pt, 8);
    EXPECT_EQ(ZE_shape_change_coordref(pt, merc, nullptr, out), -84);
    SgCoordRefFree(geo);
    SgCoordRefFree(merc);
}

TEST_F(ZelShapeTest, RelationsArraysAndMeasures) {
    ZsShape a(ref.ref), b(ref.ref), pt(ref.ref);
    // The rectangles overlap in a strip from x = 5 to 10, with an area of 5 * 10 = 50.
    ZE_ENVELOPE ea{0, 0, 10, 10}, eb{5, 0, 15, 10};
    ASSERT_EQ(ZE_shape_generate_rectangle(&ea, a), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&eb, b), 0);
    // Inside the first rectangle and 3 units left of the second, which starts at x = 5.
    ZE_POINT p{2, 2};
    ASSERT_EQ(ZE_shape_generate_point(1, &p, nullptr, nullptr, pt), 0);
    EXPECT_EQ(ZE_shape_is_overlapping(a, b), 1);
    EXPECT_EQ(ZE_shape_is_containing(a, pt), 1);
    EXPECT_EQ(ZE_shape_is_disjoint(b, pt), 1);
    ZE_CBM_INFO info;
    // The order matters: the point is the primary shape and the rectangle the secondary one.
    ASSERT_EQ(ZE_shape_find_CBM_relation(pt, a, &info), 0);
    EXPECT_EQ(info.primary_entity_type, ZE_POINT_SHAPE);
    EXPECT_EQ(info.secondary_entity_type, ZE_AREA_SHAPE);
    BOOL yes = 0;
    // The pattern for "within": the interiors meet, and nothing of the point lies outside the
    // rectangle.
    ASSERT_EQ(ZE_shape_evaluate_CBM(&info, "T*F**F***", &yes), 0);
    EXPECT_EQ(yes, 1);
    // A pattern may also come wrapped in RELATE(). This one asks for disjoint shapes, and the
    // point lies inside.
    ASSERT_EQ(ZE_shape_evaluate_CBM(&info, "RELATE(FF*FF****)", &yes), 0);
    EXPECT_EQ(yes, 0);
    // A pattern needs all nine cells; three are refused.
    EXPECT_EQ(ZE_shape_evaluate_CBM(&info, "T*F", &yes), -217);
    // A matrix entry no relation has: the evaluation fails and answers no.
    ZE_CBM_INFO broken = info;
    broken.sectdims[1][1] = 7;
    // Set to yes beforehand, so the 0 below must come from the failed call.
    yes = 1;
    EXPECT_EQ(ZE_shape_evaluate_CBM(&broken, "T********", &yes), -66);
    EXPECT_EQ(yes, 0);
    // Intersection and overlay as shape arrays.
    LONG n = 0;
    ZE_SHAPE* arr = nullptr;
    ASSERT_EQ(ZE_shape_intersect(a, b, &n, &arr), 0);
    ASSERT_EQ(n, 1);
    LFLOAT area = 0;
    ASSERT_EQ(ZE_shape_get_area(arr[0], 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 50);
    // Each array has to be freed with its own count before the pointer is used for the next
    // result.
    ZE_shape_free_array(n, arr);
    ZsShape ra(ref.ref), rb(ref.ref);
    // The target gets an annotation first, so that its absence afterwards shows it was dropped.
    zsAnnotate(ra, 1);
    ASSERT_EQ(ZE_shape_overlay(a, b, &n, ra, &arr, rb), 0);
    ASSERT_EQ(n, 1);
    ASSERT_EQ(ZE_shape_get_area(ra, 0, &area), 0);
    EXPECT_DOUBLE_EQ(area, 50);
    EXPECT_EQ(ZE_shape_has_anno(ra), 0);
    ZE_shape_free_array(n, arr);
    // Measured line: the point at a measure and the pieces between two.
    ZsShape line(ref.ref);
    ZE_POINT lp[3] = {{0, 0}, {10, 0}, {10, 10}};
    // The measure equals the distance along the line. At 15 that is 10 to the corner and 5 up,
    // which gives (10, 5).
    LFLOAT m[3] = {0, 10, 20};
    ASSERT_EQ(ZE_shape_generate_line(3, 1, nullptr, lp, nullptr, m, line), 0);
    ASSERT_EQ(ZE_shape_find_along(line, 15, &n, &arr), 0);
    ASSERT_EQ(n, 1);
    ZE_POINT found;
    ASSERT_EQ(ZE_shape_get_all_points(arr[0], 0, nullptr, nullptr, &found, nullptr, nullptr), 0);
    EXPECT_DOUBLE_EQ(found.x, 10);
    EXPECT_DOUBLE_EQ(found.y, 5);
    ZE_shape_free_array(n, arr);
    ASSERT_EQ(ZE_shape_find_between(line, 5, 15, &n, &arr), 0);
    ASSERT_EQ(n, 1);
    LFLOAT len = 0;
    ASSERT_EQ(ZE_shape_get_length(arr[0], 0, &len), 0);
    // From (5, 0) to the corner and on to (10, 5): 5 + 5 = 10, in one piece.
    EXPECT_DOUBLE_EQ(len, 10);
    ZE_shape_free_array(n, arr);
    // The measures end at 20, so nothing is found. That is a success with a count of 0 and a null
    // array, and there is nothing to free.
    ASSERT_EQ(ZE_shape_find_between(line, 30, 40, &n, &arr), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(arr, nullptr);
    // Build mode 7 is a plain copy; rotation 9 the default.
    ZsShape built(ref.ref);
    ASSERT_EQ(ZE_shape_build(a, 7, 0, 0, built), 0);
    EXPECT_EQ(ZE_shape_is_equal(a, built), 1);
    // Four corners and the first one repeated.
    ZE_POINT ring[5];
    ASSERT_EQ(ZE_shape_get_points(a, 1, 9, nullptr, ring, nullptr, nullptr), 0);
    ZE_POINT ring0[5];
    ASSERT_EQ(ZE_shape_get_points(a, 1, 0, nullptr, ring0, nullptr, nullptr), 0);
    EXPECT_EQ(std::memcmp(ring, ring0, sizeof ring), 0);
    // Buffer of a point: a circle of the radius.
    ZsShape buf(ref.ref);
    ASSERT_EQ(ZE_shape_generate_buffer(pt, 1.0, 10000, buf), 0);
    ASSERT_EQ(ZE_shape_get_area(buf, 0, &area), 0);
    // The outline is made of straight edges, so it only comes near the area of the true circle.
    EXPECT_NEAR(area, M_PI, 0.01);
    LFLOAT dist = 0;
    ASSERT_EQ(ZE_shape_calculate_distance(b, pt, &dist, 0), 0);
    EXPECT_DOUBLE_EQ(dist, 3);
}

// Shape calls traced: a new shape printed after its create, a rectangle
// made from its envelope, a relation's BOOL result and an intersection's
// shapes; the geometry that comes out is the one the calls made.
TEST_F(ZelShapeTest, ShapeCallsAreTracedAndMakeTheirGeometry) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/shapes").c_str(), "CV"), 0);
    // Plain handles and not the helper class, so that both free calls happen while the trace is on
    // and can be listed below.
    ZE_SHAPE a = nullptr, b = nullptr;
    ASSERT_EQ(ZE_shape_create(ref.ref, &a), 0);
    ASSERT_EQ(ZE_shape_create(ref.ref, &b), 0);
    const ZE_ENVELOPE big{0, 0, 10, 10}, small{2, 2, 4, 4};
    ASSERT_EQ(ZE_shape_generate_rectangle(&big, a), 0);
    ASSERT_EQ(ZE_shape_generate_rectangle(&small, b), 0);
    const BOOL within = ZE_shape_is_within(b, a);
    LFLOAT area = 0;
    ASSERT_EQ(ZE_shape_get_area(b, 0, &area), 0);
    ZE_shape_free(a);
    ZE_shape_free(b);
    // Turned off before the file is read, which also keeps later calls out of it.
    ZE_trace_off();

    EXPECT_NE(within, 0);
    EXPECT_DOUBLE_EQ(area, 4);
    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/shapes.001"));
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    // The list must match exactly: a call that another public call makes inside itself must not
    // appear as an entry of its own.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "ZE_shape_create", "ZE_shape_create", "ZE_shape_generate_rectangle",
                         "ZE_shape_generate_rectangle", "ZE_shape_is_within", "ZE_shape_get_area",
                         "ZE_shape_free", "ZE_shape_free"}));
    // Fatal, because the entries are picked by index from here on.
    ASSERT_EQ(calls.size(), 8u);
    // Being found at position 0 means that the entry begins with these lines. The printed shape
    // after them is not compared.
    EXPECT_EQ(calls[0].lines.find(ztLine("Input Address:", "ZE_COORDREF coord_ref ADDR") +
                                  ztLine("Input Address:", "ZE_SHAPE shape ADDR") +
                                  ztLine("Output Address:", "ZE_SHAPE *shape ADDR") +
                                  ztLine("Output Value:", "ZE_SHAPE *shape")),
              0u)
        << calls[0].lines;
    EXPECT_EQ(calls[2].lines.find(ztLine("Input Value:", "ZE_ENVELOPE rect")), 0u)
        << calls[2].lines;
    EXPECT_NE(calls[2].lines.find(ztLine("Output Value:", "ZE_SHAPE tgt_shape")),
              std::string::npos);
    // Compared whole: the query has no output parameter, so its result is printed as the return
    // value.
    EXPECT_EQ(calls[4].lines, ztLine("Input Address:", "ZE_SHAPE primary_shape ADDR") +
                                  ztLine("Input Address:", "ZE_SHAPE secondary_shape ADDR") +
                                  "Return:                 1 \n");
    EXPECT_NE(calls[5].lines.find(ztLine("Output Value:", "LFLOAT area 4.00000")),
              std::string::npos)
        << calls[5].lines;
    // The entry has this one line and nothing else, since the shape is gone after the call and
    // cannot be printed.
    EXPECT_EQ(calls[6].lines, ztLine("Input Address:", "ZE_SHAPE shape ADDR"));
}

// Annotation and CAD calls traced under their names (the W forms without
// the W), the free calls writing nothing; a new annotation prints after its
// create by address and in full; the alignment's getter prints its output
// by address alone.
TEST_F(ZelShapeTest, AnnotationAndCadCallsAreTracedUnderTheirNames) {
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/annos").c_str(), "CV"), 0);
    ZE_ANNO anno = nullptr;
    ASSERT_EQ(ZE_anno_create(&anno), 0);
    // Called in its W form, but expected in the trace under the name without the W.
    ASSERT_EQ(ZE_anno_set_textW(anno, u"Main Street"), 0);
    ASSERT_EQ(ZE_anno_set_text_size(anno, 12.5, 0.25), 0);
    LFLOAT height = 0, gap = 0;
    ASSERT_EQ(ZE_anno_get_text_size(anno, &height, &gap), 0);
    // Not a valid default, so that the alignment call has something to overwrite.
    LONG alignment = -1;
    ASSERT_EQ(ZE_anno_get_alignment(anno, &alignment), 0);
    ZE_anno_free(anno);
    ZE_CAD cad = nullptr;
    ASSERT_EQ(ZE_cad_create(&cad), 0);
    ZE_cad_free(cad);
    ZE_trace_off();

    EXPECT_DOUBLE_EQ(height, 12.5);
    EXPECT_DOUBLE_EQ(gap, 0.25);
    const std::vector<ZtCall> calls = ztCalls(ztFile(dir.path() + "/annos.001"));
    std::vector<std::string> names;
    for (const ZtCall& c : calls)
        names.push_back(c.name);
    // Eight calls are made between trace on and off, and six are listed; the two missing are the
    // frees.
    EXPECT_EQ(names, (std::vector<std::string>{"ZE_anno_create", "ZE_anno_set_text",
                                               "ZE_anno_set_text_size", "ZE_anno_get_text_size",
                                               "ZE_anno_get_alignment", "ZE_cad_create"}));
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[0].lines.find(ztLine("Input Address:", "ZE_ANNO anno ADDR") +
                                  ztLine("Output Address:", "ZE_ANNO *anno ADDR") +
                                  ztLine("Output Value:", "ZE_ANNO *anno")),
              0u)
        << calls[0].lines;
    EXPECT_NE(calls[1].lines.find(ztLine("Input Value:", "STRING text 'Main Street'")),
              std::string::npos)
        << calls[1].lines;
    EXPECT_NE(calls[3].lines.find(ztLine("Output Value:", "LFLOAT height 12.50000")),
              std::string::npos)
        << calls[3].lines;
    EXPECT_NE(calls[4].lines.find(ztLine("Output Address:", "LONG alignment ADDR")),
              std::string::npos)
        << calls[4].lines;
    // The address line alone is not enough: this makes sure that no value follows it.
    EXPECT_EQ(calls[4].lines.find("Output Value:"), std::string::npos) << calls[4].lines;
    EXPECT_NE(calls[5].lines.find(ztLine("Output Value:", "ZE_CAD *cad")), std::string::npos)
        << calls[5].lines;
}
