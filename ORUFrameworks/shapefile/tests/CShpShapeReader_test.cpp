/*
 * Runs CShpShapeReader over shapefiles on disk and checks what it returns against values computed
 * outside the reader. Each test opens a .shp and .shx pair through openBase, then reads records by
 * number, starting at 1, and looks at the geometry, the status and the reader's own point and part
 * arrays. The later tests write their own files into a temporary directory, damage them or change
 * their times, and expect a particular error code. Two of the tests also check that g_ShpFilePool,
 * which outlives the readers, holds no shared file after failed opens.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

#include "CShpFilePool.h"
#include "CShpShapeReader.h"
#include "IOruEnvelope.h"
#include "IOruFeatureGeometry.h"
#include "OruObjectImpl.h"
#include "shptesthelp.h"

using shptest::TempDir;

namespace {

std::string base(const std::string& name) {
    return shptest::fixture(name);
}

// Takes a path without an extension, since the reader wants the main and the index file named
// separately. The result is the reader's own code, 0 for success. Passing check as 1 makes the
// reader watch for changes to the file, which one test below depends on.
int openBase(CShpShapeReader& r, const std::string& b, int check = 0) {
    return r.open((b + ".shp").c_str(), (b + ".shx").c_str(), check);
}

} // namespace

// One record of a small file, as the file holds it (computed once from the
// bytes with Python's struct module).
struct FirstRecord {
    const char* name;
    int shapeType;
    int count;
    double minX, minY, maxX, maxY; // header extent
    int featureType;
    int status;       // of record 1
    int geometryType; // 0 none, 1 multipoint, 2 polyline, 3 polygon
    // Counts points for a multipoint but parts for a polyline or polygon: the multipoint row has 2
    // for its two points, the line row has 2 for two parts holding 7 points.
    long geometryCount;
    // Index of the first point of each part; a part ends where the next begins. In the linez row
    // {0, 5, 7} with 10 points means parts of 5, 2 and 3 points. Point and multipoint rows leave
    // it empty.
    std::vector<unsigned long> parts;
    size_t points;
    double x0, y0; // first point
};

// The multipatch row has one record but expects no geometry, feature type 0 and status 0, the same
// status as a null shape. The corrupt_too_long row checks that record 1 of that file still reads
// as a normal polyline.
const FirstRecord kFiles[] = {
    {"point", 1, 1, 122, 37, 122, 37, 1, 1, 1, 1, {}, 1, 122, 37},
    {"multipoint", 8, 1, 122, 32, 124, 37, 1, 1, 1, 2, {}, 2, 122, 37},
    {"line", 3, 1, 1, 1, 5, 6, 2, 1, 2, 2, {0, 5}, 7, 1, 5},
    {"linem", 23, 1, 1, 1, 5, 6, 2, 1, 2, 2, {0, 5}, 7, 1, 5},
    {"linez", 13, 1, 1, 1, 5, 9, 2, 1, 2, 3, {0, 5, 7}, 10, 1, 5},
    {"polygon", 5, 1, 15, 2, 122, 37, 3, 1, 3, 3, {0, 6, 11}, 15, 113, 24},
    {"MyPolyZ", 15, 1, -91, 30, -89, 33, 3, 1, 3, 1, {0}, 4, -89, 33},
    {"multipatch", 31, 1, 0, 0, 5, 5, 0, 0, 0, 0, {}, 0, 0, 0},
    {"dtype", 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, {}, 0, 0, 0},
    {"NullTest",
     1,
     3,
     -80.04592151079525,
     39.13808822492941,
     -79.61036302057036,
     39.663594892733435,
     1,
     1,
     1,
     1,
     {},
     1,
     -79.61036302057036,
     39.13808822492941},
    {"corrupt_too_long", 3, 10, 1, 1, 2, 2, 2, 1, 2, 1, {0}, 3, 1, 1},
};

class SmallFiles : public ::testing::TestWithParam<FirstRecord> {};

TEST_P(SmallFiles, HeaderAndFirstRecordAgreeWithTheFile) {
    const FirstRecord& f = GetParam();
    CShpShapeReader r;
    ASSERT_EQ(openBase(r, base(f.name)), 0);
    EXPECT_EQ(r.shpHeader().shapeType, f.shapeType);
    EXPECT_EQ(r.shpHeader().fileCode, 9994);
    EXPECT_EQ(r.shpHeader().version, 1000);
    EXPECT_EQ(r.getShapeCount(), f.count);
    EXPECT_EQ(CShpShapeReader::featureType(r.shpHeader().shapeType), f.featureType);
    CShpBoundingBoxImpl* box = r.shpHeader().boundingBox;
    EXPECT_DOUBLE_EQ(box->getMinX(), f.minX);
    EXPECT_DOUBLE_EQ(box->getMinY(), f.minY);
    EXPECT_DOUBLE_EQ(box->getMaxX(), f.maxX);
    EXPECT_DOUBLE_EQ(box->getMaxY(), f.maxY);

    // No row expects 99, so a readShape that left the status unwritten would fail the comparison.
    int status = 99;
    TOruRef<IOruFeatureGeometry> g(r.readShape(1, &status));
    EXPECT_EQ(status, f.status);
    // Rows without a geometry must stop here, because the checks at the end index points()[0] and
    // so need at least one point.
    if (f.geometryType == 0) {
        EXPECT_EQ(g.get(), nullptr);
        return;
    }
    ASSERT_NE(g.get(), nullptr);
    EXPECT_EQ(g->getType(), f.geometryType);
    EXPECT_EQ(g->getCount(), f.geometryCount);
    EXPECT_EQ(r.points().size(), f.points);
    EXPECT_EQ(r.parts(), f.parts);
    EXPECT_DOUBLE_EQ(r.points()[0].x, f.x0);
    EXPECT_DOUBLE_EQ(r.points()[0].y, f.y0);
}

// The file name becomes part of the test name. GoogleTest accepts letters, digits and underscores
// there and wants each name once, so a row with a hyphen in its name, or a file listed twice,
// would break the registration.
INSTANTIATE_TEST_SUITE_P(Fixtures, SmallFiles, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CShpShapeReader, HeaderOnlyFileHasNoRecords) {
    CShpShapeReader r;
    ASSERT_EQ(openBase(r, base("shapetype")), 0);
    EXPECT_EQ(r.getShapeCount(), 0);
    // Record numbers start at 1, so with no records 1 is already past the end. Zero and negative
    // numbers must give null as well. The status pointer may be left out, as here.
    EXPECT_EQ(r.readShape(1), nullptr);
    EXPECT_EQ(r.readShape(0), nullptr);
    EXPECT_EQ(r.readShape(-5), nullptr);
}

TEST(CShpShapeReader, PolygonRingsAndEnvelope) {
    CShpShapeReader r;
    ASSERT_EQ(openBase(r, base("polygon")), 0);
    ERectangle env;
    ASSERT_EQ(r.readEnvelope(1, env), CShpShapeReader::REC_SHAPE);
    EXPECT_DOUBLE_EQ(env.minX, 15);
    EXPECT_DOUBLE_EQ(env.minY, 2);
    EXPECT_DOUBLE_EQ(env.maxX, 122);
    EXPECT_DOUBLE_EQ(env.maxY, 37);
    TOruRef<IOruFeatureGeometry> g(r.readShape(1));
    ASSERT_NE(g.get(), nullptr);
    TOruRef<IOruEnvelope> ge(g->getEnvelope());
    ASSERT_NE(ge.get(), nullptr);
    EXPECT_DOUBLE_EQ(ge->getMinX(), 15);
    // The envelope is asked for its minimum and height, so the top edge is their sum: 2 + 35 = 37.
    EXPECT_DOUBLE_EQ(ge->getMinY() + ge->getHeight(), 37);
}

TEST(CShpShapeReader, NullShapesGiveNoGeometryButAreNotErrors) {
    CShpShapeReader r;
    ASSERT_EQ(openBase(r, base("dtype")), 0);
    for (int n = 1; n <= 2; ++n) {
        int status = 99;
        EXPECT_EQ(r.readShape(n, &status), nullptr);
        EXPECT_EQ(status, CShpShapeReader::REC_EMPTY);
        ERectangle env;
        EXPECT_EQ(r.readEnvelope(n, env), CShpShapeReader::REC_EMPTY);
    }
    // A null shape is reported through the status alone; the reader's last error must stay 0 after
    // both kinds of read.
    EXPECT_EQ(r.getLastError(), 0);
}

TEST(CShpShapeReader, AMissingIndexFileFailsTheOpen) {
    CShpShapeReader r;
    EXPECT_EQ(openBase(r, base("latin1")), CShpShapeReader::ERR_OPEN);
    EXPECT_FALSE(r.isOpen());
    // The pool is global, so the count is 0 only if this failed open kept nothing and earlier
    // readers in the same process have let go of their files.
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

// Real layers: counts, points and coordinate sums agree with the files.
struct RealLayer {
    const char* path;
    int shapeType;
    int count;
    long points;
    double sumX, sumY;
};

TEST(CShpShapeReader, RealLayersAgreeWithTheirFiles) {
    const RealLayer layers[] = {
        {"pyshp-tests/blockgroups", 5, 663, 10705, -1310707.3487809987, 404108.10586800013},
        {"fiona-tests/coutwildrnp", 5, 67, 6606, -707051.34548950195, 258501.29325485229},
        {"tiger-pelias/tl_2024_30059_addrfeat", 3, 666, 7441, -824893.60773400089,
         346092.52939799963},
        {"natural-earth-wagner7/110m_cultural/ne_110m_populated_places", 1, 243, 243,
         292233415.17583388, 532286185.76326805},
        {"natural-earth-wagner7/50m_cultural/ne_50m_admin_0_countries_lakes", 5, 241, 102043,
         49046017898.29155, 300707303315.57959},
    };
    for (const RealLayer& l : layers) {
        std::string b = shptest::sharedData(std::string(l.path) + ".shp");
        if (b.empty()) {
            ADD_FAILURE() << "shared data missing: " << l.path;
            continue;
        }
        // Drops the four characters of ".shp", because openBase adds both extensions itself.
        b.resize(b.size() - 4);
        CShpShapeReader r;
        ASSERT_EQ(openBase(r, b), 0) << l.path;
        EXPECT_EQ(r.shpHeader().shapeType, l.shapeType);
        ASSERT_EQ(r.getShapeCount(), l.count);
        long points = 0;
        double sx = 0, sy = 0;
        for (int n = 1; n <= r.getShapeCount(); ++n) {
            int status = 0;
            TOruRef<IOruFeatureGeometry> g(r.readShape(n, &status));
            ASSERT_NE(g.get(), nullptr) << l.path << " record " << n;
            // The geometry is released before the points are read: points() belongs to the reader
            // and must still hold the record's coordinates afterwards.
            g.reset();
            for (const COruPt& p : r.points()) {
                sx += p.x;
                sy += p.y;
            }
            points += long(r.points().size());
        }
        EXPECT_EQ(points, l.points) << l.path;
        // The tolerance is relative, because sums over many points carry rounding that grows with
        // their size. For the first layer it is about 1.3e-6, for the last one about 0.05.
        EXPECT_NEAR(sx, l.sumX, std::fabs(l.sumX) * 1e-12) << l.path;
        EXPECT_NEAR(sy, l.sumY, std::fabs(l.sumY) * 1e-12) << l.path;
    }
}

// Hostile files: each is refused at open or gives a corrupt record, never
// a read out of bounds or a huge allocation (the sanitizers watch).
TEST(CShpShapeReader, TruncatedFilesAreRefusedAtOpen) {
    TempDir dir;
    auto shp = shptest::readFile(base("polygon") + ".shp");
    auto shx = shptest::readFile(base("polygon") + ".shx");
    // The code depends on where the cut falls. Files of 60 or 50 bytes do not hold the 100-byte
    // header and give ERR_OPEN; files with a whole header but fewer bytes than it states give
    // ERR_HEADER. Taking 4 bytes off the index cuts its last 8-byte entry in half.
    struct Case {
        const char* what;
        size_t shpBytes, shxBytes;
        int expected;
    } cases[] = {
        {"main file cut in its header", 60, shx.size(), CShpShapeReader::ERR_OPEN},
        {"index file cut in its header", shp.size(), 50, CShpShapeReader::ERR_OPEN},
        {"main file shorter than its header says", shp.size() - 20, shx.size(),
         CShpShapeReader::ERR_HEADER},
        {"index file shorter than its header says", shp.size(), shx.size() - 4,
         CShpShapeReader::ERR_HEADER},
        {"empty files", 0, 0, CShpShapeReader::ERR_OPEN},
    };
    for (const Case& c : cases) {
        shptest::writeFile(dir.file("t.shp"),
                           std::vector<unsigned char>(shp.begin(), shp.begin() + long(c.shpBytes)));
        shptest::writeFile(dir.file("t.shx"),
                           std::vector<unsigned char>(shx.begin(), shx.begin() + long(c.shxBytes)));
        CShpShapeReader r;
        EXPECT_EQ(openBase(r, dir.file("t")), c.expected) << c.what;
    }
    EXPECT_EQ(g_ShpFilePool.sharedFileCount(), 0);
}

TEST(CShpShapeReader, HostileRecordsAreCorruptNotCrashes) {
    TempDir dir;
    const std::string b = dir.file("h");
    // Two good polylines to start from.
    std::vector<shptest::Record> recs = {{3, {0}, {0, 0, 1, 1, 2, 0}},
                                         {3, {0, 2}, {5, 5, 6, 6, 7, 7, 8, 8}}};
    shptest::writeShapefile(b, 3, recs);
    const auto shp0 = shptest::readFile(b + ".shp");
    const auto shx0 = shptest::readFile(b + ".shx");
    // The sum is 204: the file header, record 1's header, its 44 bytes of type, box and two
    // counts, one part start and three points of 16 bytes. Content begins 8 bytes later, with the
    // part count at +36, the point count at +40 and the two part starts at +44 and +48.
    const size_t rec2 = 100 + 8 + 44 + 4 + 48; // record header of record 2
    // Edits to the index hit record 2's entry, with its offset at 108 and its length at 112. Both
    // count 16-bit words in big-endian order, so an offset of 10 means byte 20, inside the header,
    // and a length of 10 means 20 bytes, less than the 44 a polyline needs before its parts.
    struct Case {
        const char* what;
        std::function<void(std::vector<unsigned char>&, std::vector<unsigned char>&)> edit;
    } cases[] = {
        {"record length past the end",
         [](auto&, auto& shx) { shptest::putBE32(shx, 100 + 8 + 4, 0x7fffff00); }},
        {"record offset past the end",
         [](auto&, auto& shx) { shptest::putBE32(shx, 100 + 8, 0x7fffff00); }},
        {"offset inside the header", [](auto&, auto& shx) { shptest::putBE32(shx, 100 + 8, 10); }},
        {"huge part count",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 36, 0x7ffffff0); }},
        {"negative part count",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 36, -3); }},
        {"huge point count",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 40, 0x10000000); }},
        {"part start past the points",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 48, 400); }},
        {"part starts going back",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 44, 3); }},
        {"points without parts",
         [&](auto& shp, auto&) { shptest::putLE32(shp, rec2 + 8 + 36, 0); }},
        {"content too short for its type",
         [&](auto&, auto& shx) { shptest::putBE32(shx, 100 + 8 + 4, 10); }},
    };
    for (const Case& c : cases) {
        auto shp = shp0;
        auto shx = shx0;
        c.edit(shp, shx);
        shptest::writeFile(b + ".shp", shp);
        shptest::writeFile(b + ".shx", shx);
        CShpShapeReader r;
        // The edits leave the file headers and sizes alone, so opening must succeed and the damage
        // must show when the record is read.
        ASSERT_EQ(openBase(r, b), 0) << c.what;
        int status = 99;
        EXPECT_EQ(r.readShape(2, &status), nullptr) << c.what;
        EXPECT_EQ(status, CShpShapeReader::REC_CORRUPT) << c.what;
        ERectangle env;
        // The box in record 2 is intact in these cases, yet the envelope must be refused too, so
        // that both ways of reading agree on which records are corrupt.
        EXPECT_EQ(r.readEnvelope(2, env), CShpShapeReader::REC_CORRUPT) << c.what;
        // The good record still reads.
        TOruRef<IOruFeatureGeometry> g(r.readShape(1, &status));
        ASSERT_NE(g.get(), nullptr) << c.what;
    }
}

TEST(CShpShapeReader, AChangedFileStopsACheckingReader) {
    TempDir dir;
    const std::string b = dir.file("c");
    shptest::writeShapefile(b, 1, {{1, {}, {1, 2}}, {1, {}, {3, 4}}});
    CShpShapeReader r;
    ASSERT_EQ(openBase(r, b, 1), 0);
    TOruRef<IOruFeatureGeometry> g(r.readShape(1));
    ASSERT_NE(g.get(), nullptr);
    g.reset();
    // Leaves the access time alone and sets the modification time to 777 seconds after the epoch.
    // Content and size stay the same, so the file's times are what gives the change away. Record 2
    // is well formed, and record 1 was read before the change to show that the reader worked until
    // then.
    struct timespec times[2] = {{0, UTIME_OMIT}, {777, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (b + ".shp").c_str(), times, 0), 0);
    int status = 0;
    EXPECT_EQ(r.readShape(2, &status), nullptr);
    EXPECT_EQ(status, CShpShapeReader::REC_CHANGED);
    EXPECT_EQ(r.getLastError(), -2);
}
