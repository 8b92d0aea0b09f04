// Layer tables through the streams on the test cluster: the Natural Earth
// countries stored with plain SQL as the extender's shapes come back
// through a query stream shape for shape as the shapefile has them, with
// where and by clauses; searches with every kind of filter return the rows
// a brute force of the shape library over the shapefile's shapes finds;
// countries written through an insert stream and set through update
// streams read back as they went, their envelopes the database's own and
// the stream's extent theirs; the layer's column refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db2ShapeLayer.h"
#include "Db2StateTree.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblog.h"
#include "dbquery.h"
#include "dbspat_io_search.h"
#include "dbstate_select.h"
#include "dbstate_select_lineage.h"
#include "dbstate_select_std.h"
#include "dbstream.h"
#include "dbtrans.h"
#include "dbupdate.h"
#include "shapegeom.h"
#include "zel_stream.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zellayer.h"
#include "zelshape.h"
#include "zelutil.h"
#include "zelwire.h"

namespace {

using db2test::shapelayer::kOrigin;
using db2test::shapelayer::kUnits;

// The layer of ZEL.LQ_COUNTRIES, the table the queries read. The table the insert and update tests
// write, ZEL.LQ_WRITTEN, is layer 72.
constexpr int kLqLayerId = 71;
// This object id is stored with a NULL shape, so that null handling is met among ordinary rows. It
// must stay a valid country number, and the expected sets of the spatial searches leave it out.
constexpr int kLqNoShape = 4;

// One polygon record of the shapefile: parts and points.
struct LqPolygon {
    // The index in points at which each part begins, as the shapefile stores it.
    std::vector<int32_t> parts;
    std::vector<SG_POINT> points;
    // Minimum x, minimum y, maximum x, maximum y, in the shapefile's own coordinates.
    double box[4];
};

// Reads the whole file into memory and walks it record by record. It stops at the first record
// that does not fit and returns what it has so far. A file that cannot be opened gives an empty
// list, which the caller notices by its minimum number of countries.
std::vector<LqPolygon> lqReadPolygons(const std::string& path) {
    std::vector<LqPolygon> out;
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    // A shapefile mixes byte orders: the record headers are big-endian, the record contents
    // little-endian. Hence one reader that assembles the bytes and two that copy them as they lie,
    // which takes a little-endian host.
    auto be32 = [&](size_t at) {
        return int32_t(uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 |
                       uint32_t(b[at + 2]) << 8 | uint32_t(b[at + 3]));
    };
    auto le32 = [&](size_t at) {
        // Copied with memcpy because the offsets need not be aligned for the type.
        int32_t v;
        std::memcpy(&v, &b[at], 4);
        return v;
    };
    auto le64f = [&](size_t at) {
        double d;
        std::memcpy(&d, &b[at], 8);
        return d;
    };
    // The file header takes 100 bytes. Each record then has an 8-byte header, its number and its
    // length, the length in 16-bit words. A length of 64 therefore means 128 bytes of content, and
    // the next record begins 136 bytes further on.
    for (size_t at = 100; at + 8 <= b.size();) {
        const size_t bytes = size_t(be32(at + 4)) * 2;
        // The fixed part of a polygon is 44 bytes: type 4, box 32 and the two counts 8. Checking
        // it first keeps the reads of the box and the counts inside the buffer.
        if (at + 8 + bytes > b.size() || bytes < 44)
            break;
        const size_t r = at + 8;
        LqPolygon p;
        for (int k = 0; k < 4; ++k)
            p.box[k] = le64f(r + 4 + 8 * size_t(k));
        const int32_t parts = le32(r + 36), points = le32(r + 40);
        // The signs are tested first, because a negative count cast to size_t would become huge.
        // One part of five points needs 44 + 4 + 80 = 128 bytes, which must not exceed the
        // record's length.
        if (parts <= 0 || points <= 0 || 44 + size_t(parts) * 4 + size_t(points) * 16 > bytes)
            break;
        for (int32_t k = 0; k < parts; ++k)
            p.parts.push_back(le32(r + 44 + 4 * size_t(k)));
        // The points follow the list of part starts directly, 16 bytes each, x before y.
        const size_t pts = r + 44 + 4 * size_t(parts);
        for (int32_t k = 0; k < points; ++k)
            p.points.push_back({le64f(pts + 16 * size_t(k)), le64f(pts + 16 * size_t(k) + 8)});
        out.push_back(std::move(p));
        // Advances by the length the record states and not by what was read, so that extra bytes
        // at a record's end are skipped.
        at += 8 + bytes;
    }
    return out;
}

// Plane coordinate to system units. Adding a half before the cast, which cuts off the fraction,
// rounds to the nearest unit as long as v is not below the origin.
int64_t lqSys(double v) {
    return int64_t((v - kOrigin) * kUnits + 0.5);
}

// Shared between the tests and the registration callback. Bit 1 makes the callback name a row-id
// column. A test that changes the flags affects later set-ups, so LQ_DB sets them again at the
// start of each test.
int lqRegFlags = 1 | 4;

// Stands in for the server's lookup of a table's registration and knows only the two test tables,
// compared without regard to case. The ids 41 and 42 matter: the versioned test names its adds and
// deletes tables a41 and d41 after the first.
int lqRegistration(void*, const WCHAR* table, ZE_REGINFO* reg) {
    // Cleared before the table is checked, so a refused table leaves an empty record. Without bit
    // 1 the row-id column name stays empty in the same way.
    std::memset(reg, 0, sizeof *reg);
    const bool written = ZES_wstrcasecmp(table, u"ZEL.LQ_WRITTEN") == 0;
    if (!written && ZES_wstrcasecmp(table, u"ZEL.LQ_COUNTRIES") != 0)
        return -220;
    reg->id = written ? 42 : 41;
    reg->flags = lqRegFlags;
    ZES_wstrcpy(reg->owner, u"ZEL");
    ZES_wstrcpy(reg->table, written ? u"LQ_WRITTEN" : u"LQ_COUNTRIES");
    if (lqRegFlags & 1)
        ZES_wstrcpy(reg->rowid_column, u"OBJECTID");
    return 0;
}

// Two lower-case digits a byte, high half first, as a bytea literal after \x takes them: the byte
// 31 becomes 1f.
std::string lqHex(const unsigned char* p, size_t n) {
    static const char* d = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s += d[p[i] >> 4];
        s += d[p[i] & 15];
    }
    return s;
}

// Owns one shape handle for the length of a scope. It is not to be copied, since both copies would
// free the same handle. The shape is made without a coordinate reference; a conversion or a fetch
// fills it.
struct LqShape {
    ZE_SHAPE shape = nullptr;
    LqShape() { ZES_shape_create(nullptr, &shape); }
    ~LqShape() { ZES_shape_free(shape); }
};

// The countries as layer 71 over ZEL.LQ_COUNTRIES (object ids from 1, RANK
// = id % 5, row kLqNoShape without a shape); the points each shape keeps.
struct LqCountries {
    // The four vectors run in parallel and are indexed by object id - 1. Row kLqNoShape has an
    // entry in each of them too.
    std::vector<LqPolygon> polygons;
    // Flat x, y pairs. Between two parts stands a separator pair whose x is INT64_MIN, and the
    // point count includes it.
    std::vector<std::vector<ZE_INT64>> points; // by object id - 1, system units
    std::vector<LONG> counts;
    std::vector<SG_SHAPE> shapes; // the library's, by object id - 1 (null: none)
    // Borrowed from the layer record, so the destructor leaves it alone. Filters are built on it
    // to share the coordinate system of the stored shapes.
    SG_COORDREF ref = nullptr;    // the layer's
    // Says which step failed when load returns false. LQ_DB prints it with the failed assertion.
    std::string why;

    LqCountries() = default;
    // Copying is ruled out because the destructor frees the shapes.
    LqCountries(const LqCountries&) = delete;
    LqCountries& operator=(const LqCountries&) = delete;
    ~LqCountries() {
        for (SG_SHAPE g : shapes)
            if (g != nullptr)
                SgShapeFree(g);
    }

    // Builds the whole fixture in order: the shapefile, the spatial reference, the layer rows and
    // empty tables, the layer as the connection reads it, and at last the countries in one INSERT.
    // The layer has to be read before the countries are converted, since they need its coordinate
    // reference.
    bool load(regtest::RegDb& db, _DB_ConnectionRecord* conn) {
        const char* root = std::getenv("ORU_SHARED_DATA");
        if (root == nullptr) {
            why = "ORU_SHARED_DATA is not set";
            return false;
        }
        polygons = lqReadPolygons(std::string(root) +
                                  "/natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp");
        // The least number of 150 turns a missing or cut-off shapefile into a clear failure, where
        // the tests would otherwise compare short lists.
        if (polygons.size() < 150 || !db2test::addReference(db, 9101, kOrigin, kOrigin, kUnits)) {
            why = "no countries or no spatial reference";
            return false;
        }
        // Both tables are dropped and made anew, so no test sees another's rows. Layer 72 begins
        // with its minimum (1, 1) above its maximum (0, 0), an empty extent, so that the extent
        // found after writing is that of the written shapes alone. The eflags of 16 are what the
        // tests later pass as a literal when they compress shapes themselves.
        if (!db.exec("DELETE FROM zel.layers WHERE layer_id IN (71, 72); "
                     "INSERT INTO zel.layers (layer_id, description, database_name, owner, "
                     "table_name, spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, "
                     "cdate, srid, base_layer_id) VALUES (71, NULL, 'DB', 'ZEL', 'LQ_COUNTRIES', "
                     "'SHAPE', 16, 0, -180, -90, 180, 90, 1, 9101, 0), (72, NULL, 'DB', 'ZEL', "
                     "'LQ_WRITTEN', 'SHAPE', 16, 0, 1, 1, 0, 0, 1, 9101, 0); "
                     "DROP TABLE IF EXISTS zel.lq_written; CREATE TABLE zel.lq_written "
                     "(objectid integer, rank integer, shape db2gse.st_geometry); GRANT ALL ON "
                     "zel.lq_written TO PUBLIC; "
                     "DROP TABLE IF EXISTS zel.lq_countries; CREATE TABLE zel.lq_countries "
                     "(objectid integer, rank integer, shape db2gse.st_geometry); GRANT ALL ON "
                     "zel.lq_countries TO PUBLIC")) {
            why = "the layer could not be made";
            return false;
        }
        _ZE_LayerRecord* layer = nullptr;
        if (DB_layer_get_info(conn, nullptr, kLqLayerId, &layer) != 0) {
            why = "the layer is not read";
            return false;
        }
        ref = layer->coordref;
        std::string sql = "INSERT INTO zel.lq_countries VALUES ";
        for (size_t i = 0; i < polygons.size(); ++i) {
            const int id = int(i + 1);
            const LqPolygon& p = polygons[i];
            // The rank follows from the id, so expected rows can be worked out without a query:
            // country 7 begins as (7, 2, and then its shape.
            sql += (i ? ", (" : "(") + std::to_string(id) + ", " + std::to_string(id % 5) + ", ";
            // The entries are appended before the row without a shape leaves the loop body.
            // Otherwise each later country would sit one place too low.
            points.emplace_back();
            counts.push_back(0);
            shapes.push_back(nullptr);
            if (id == kLqNoShape) {
                sql += "NULL)";
                continue;
            }
            SG_SHAPE sg = nullptr;
            LqShape z;
            // The steps run in order and stop at the first failure. The last operand is a comma
            // expression: it copies the points while they are still plain, then compresses, and
            // its value is the compression's result.
            if (SgShapeCreate(layer->coordref, &sg) != 0 ||
                SgShapeGeneratePolygon(int32_t(p.points.size()), int32_t(p.parts.size()),
                                       p.parts.data(), p.points.data(), nullptr, nullptr,
                                       sg) != 0 ||
                ZES_shape_from_sg(sg, z.shape) != 0 ||
                (points.back().assign(z.shape->pts, z.shape->pts + 2 * z.shape->numofpts),
                 ZES_feature_compress(z.shape, LONG(layer->eflags)) != 0)) {
                // The geometry is not yet in shapes, so the destructor would not reach it.
                SgShapeFree(sg);
                why = "country " + std::to_string(id) + " does not compress";
                return false;
            }
            // From here on the destructor owns the geometry.
            shapes.back() = sg;
            const LONG size = ZES_get_compressed_buffer_size(z.shape);
            // The stored value begins with an 8-byte head. The inner call writes the point count
            // and returns the place after it, where the outer call writes the entity. The bytes
            // left over stay zero.
            unsigned char head[8] = {0};
            ZES_encode_varLONG(z.shape->entity, ZES_encode_varLONG(z.shape->numofpts, head));
            counts.back() = z.shape->numofpts;
            // The literal gives the reference id, the box from the shapefile, the point count and
            // the entity, and then the head and the compressed buffer joined in one bytea. The box
            // is the file's own, which lets searches by envelope be checked against the shapefile
            // directly.
            sql += "ROW(9101, " + db2test::shapelayer::num(p.box[0]) + ", " +
                   db2test::shapelayer::num(p.box[1]) + ", " + db2test::shapelayer::num(p.box[2]) +
                   ", " + db2test::shapelayer::num(p.box[3]) +
                   ", false, 0, 0, false, 0, 0, 0, 0, " + std::to_string(z.shape->numofpts) + ", " +
                   std::to_string(z.shape->entity) + ", '\\x" + lqHex(head, 8) +
                   lqHex(z.shape->comp, size_t(size)) + "'::bytea, '')::db2gse.st_geometry)";
        }
        if (!db.exec(sql)) {
            why = "the countries could not be stored";
            return false;
        }
        return true;
    }
};

// A macro and not a function, because it declares the database, the connection and the countries
// in the test's scope and its ASSERT_TRUE must leave the test itself. The callback and the flags
// are set before load reads the layer.
#define LQ_DB(db, open, c)                                                                         \
    REG_OPEN(db, open);                                                                            \
    open.conn->server_link.CB_registration_get_by_name =                                           \
        reinterpret_cast<DB_ServerCallback>(lqRegistration);                                       \
    lqRegFlags = 1 | 4;                                                                            \
    LqCountries c;                                                                                 \
    ASSERT_TRUE(c.load(db, open.conn)) << c.why

// The tests' stream, its start checked.
struct LqStream : db2test::shapelayer::LayerStream {
    // An EXPECT, because the ASSERT macros return from the function and cannot stand in a
    // constructor.
    explicit LqStream(_DB_ConnectionRecord* conn) : LayerStream(conn, "lq") { EXPECT_EQ(rc, 0); }
};

// A null where or by means none. The by clause is given with its leading space and its own
// keywords.
int lqSetUp(_DB_StreamRecord* s, std::vector<const char16_t*> columns, const char16_t* where,
            const char16_t* by) {
    return db2test::shapelayer::queryLayer(s, u"ZEL.LQ_COUNTRIES", columns, where, by);
}

// A row without a shape has count 0 and no points, which equals the empty entry LqCountries keeps
// for that country.
struct LqRow {
    int32_t id;
    bool has_shape;
    LONG count;
    std::vector<ZE_INT64> points;
};

// The rows of "OBJECTID, SHAPE", the shapes uncompressed (their feature
// ids the row ids, or 0 when the table has no row-id column).
std::vector<LqRow> lqFetched(_DB_StreamRecord* s, int* rc, LONG layer_id = kLqLayerId,
                             bool row_ids = true) {
    // Describes, executes and then fetches to the end, in that order. The select list must be
    // exactly an id column followed by the layer's shape column. Errors are returned through rc,
    // with the rows fetched until then.
    std::vector<LqRow> rows;
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    _ZE_LayerRecord** layers = nullptr;
    *rc = DB_stream_describe_sql(s, nullptr, &n, &defs, &layers);
    // Worked out before the arrays are freed, since it reads both of them.
    const bool shaped = *rc == 0 && n == 2 && defs[1].zel_type == ZE_SHAPE_TYPE &&
                        layers[1] != nullptr && layers[1]->layer_id == layer_id;
    // Only the two arrays are the caller's to free, not the layer records the second one points
    // at.
    std::free(defs);
    std::free(layers);
    if (*rc != 0)
        return rows;
    // Comes after the check of rc, so a failed describe reports its own code and not a wrong
    // column as well.
    EXPECT_TRUE(shaped);
    if ((*rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr)) != 0)
        return rows;
    // One shape serves as the target of each fetch and is overwritten by the next. That is why the
    // points are copied into the row.
    LqShape z;
    int32_t id = 0;
    void* values[2] = {&id, z.shape};
    SHORT ind[2] = {0, 0};
    LONG row_id = 0;
    while ((*rc = DB_stream_fetch_row(s, 0, values, ind, nullptr, &row_id)) == 0) {
        // In a fetch the indicator 2 marks a shape that was delivered, while a NULL shape gives 1.
        LqRow r{id, ind[1] == 2, 0, {}};
        if (r.has_shape) {
            // The fetch delivers the shape compressed. Its points can be read only after this
            // call.
            EXPECT_EQ(ZES_feature_uncompress(0, z.shape, nullptr), 0) << id;
            EXPECT_EQ(z.shape->fid, row_ids ? ULONG(id) : 0u);
            r.count = z.shape->numofpts;
            r.points.assign(z.shape->pts, z.shape->pts + 2 * z.shape->numofpts);
        }
        rows.push_back(std::move(r));
    }
    // -4 is the normal end of the rows. Turned into 0, it leaves the caller only real errors to
    // check.
    if (*rc == -4)
        *rc = 0;
    return rows;
}

TEST(Db2LayerQuery, ShapesComeBackAsTheShapefileHasThem) {
    LQ_DB(db, open, c);
    LqStream st(open.conn);
    // The where clause drops a fifth of the countries and the order is reversed, so rows that
    // merely come in stored order would not pass.
    ASSERT_EQ(lqSetUp(st.s, {u"OBJECTID", u"SHAPE"}, u"RANK <> 2", u" ORDER BY OBJECTID DESC"), 0)
        << open.text();
    ASSERT_NE(db_stream_get_layer(st.s), nullptr);
    int rc = 0;
    const std::vector<LqRow> rows = lqFetched(st.s, &rc);
    ASSERT_EQ(rc, 0) << open.text();
    // The expected ids are counted down as the by clause sorts them, leaving out ids such as 12, 7
    // and 2, whose rank is 2.
    std::vector<int32_t> want;
    for (int32_t id = int32_t(c.polygons.size()); id >= 1; --id)
        if (id % 5 != 2)
            want.push_back(id);
    ASSERT_EQ(rows.size(), want.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const LqRow& r = rows[i];
        // An ASSERT, because the id indexes the expected shapes and a wrong one would compare two
        // different countries.
        ASSERT_EQ(r.id, want[i]);
        SCOPED_TRACE(r.id);
        EXPECT_EQ(r.has_shape, r.id != kLqNoShape);
        if (!r.has_shape)
            continue;
        EXPECT_EQ(r.count, c.counts[size_t(r.id - 1)]);
        EXPECT_EQ(r.points, c.points[size_t(r.id - 1)]);
        // Every point is one of the shapefile's record.
        std::set<std::pair<int64_t, int64_t>> source;
        // The record's points in system units, kept as a set because only membership is asked, not
        // order.
        for (const SG_POINT& p : c.polygons[size_t(r.id - 1)].points)
            source.insert({lqSys(p.x), lqSys(p.y)});
        size_t strays = 0;
        size_t separators = 0;
        // Steps by pairs. An x of INT64_MIN is the separator between two parts and no point, so it
        // is counted and not looked up.
        for (size_t k = 0; k + 1 < r.points.size(); k += 2) {
            if (r.points[k] == INT64_MIN) {
                ++separators;
                continue;
            }
            // Within a system unit (the rounding of the conversion).
            bool near = false;
            // Looks up the nine neighbouring positions and stops at the first hit. A point at
            // (100, 200) is accepted if the record has any point from (99, 199) to (101, 201).
            for (int dx = -1; dx <= 1 && !near; ++dx)
                for (int dy = -1; dy <= 1 && !near; ++dy)
                    near = source.count({r.points[k] + dx, r.points[k + 1] + dy}) != 0;
            strays += !near;
        }
        EXPECT_EQ(strays, 0u);
        // Separators stand between parts only, so a country of three parts must have two.
        EXPECT_EQ(separators + 1, c.polygons[size_t(r.id - 1)].parts.size());
    }
}

// The stream's search by the envelope of the box (plane minimum x, minimum
// y, maximum x, maximum y) on the countries' shapes.
int lqEnvelopeSearch(_DB_StreamRecord* s, const double box[4]) {
    // A search by envelope alone: the cleared filter has method 0 and no shape, and the box
    // travels beside it, converted to system units in the same order of corners. The stream must
    // already be set up as a query on the countries.
    ZE_FILTER f;
    std::memset(&f, 0, sizeof f);
    ZES_wstrcpy(f.table, u"ZEL.LQ_COUNTRIES");
    ZES_wstrcpy(f.column, u"SHAPE");
    f.filter_type = 1;
    f.truth = 1;
    const int64_t env[4] = {lqSys(box[0]), lqSys(box[1]), lqSys(box[2]), lqSys(box[3])};
    return db2test::setFilters(s, &f, 1, env, 0);
}

TEST(Db2LayerQuery, AnEnvelopeSearchHandsOutTheShapesOfTheRowsFound) {
    LQ_DB(db, open, c);
    LqStream st(open.conn);
    ASSERT_EQ(lqSetUp(st.s, {u"OBJECTID", u"SHAPE"}, nullptr, nullptr), 0) << open.text();
    const double box[4] = {-10, 35, 30, 60};
    ASSERT_EQ(lqEnvelopeSearch(st.s, box), 0) << open.text();
    int rc = 0;
    const std::vector<LqRow> rows = lqFetched(st.s, &rc);
    ASSERT_EQ(rc, 0) << open.text();
    // The expected rows come from the shapefile's boxes. The comparisons include equality, so a
    // country whose box merely touches the search box counts as found.
    std::set<int32_t> want, got;
    for (size_t i = 0; i < c.polygons.size(); ++i) {
        const double* b = c.polygons[i].box;
        if (int(i + 1) != kLqNoShape && b[0] <= box[2] && b[2] >= box[0] && b[1] <= box[3] &&
            b[3] >= box[1])
            want.insert(int32_t(i + 1));
    }
    for (const LqRow& r : rows) {
        got.insert(r.id);
        EXPECT_EQ(r.points, c.points[size_t(r.id - 1)]) << r.id;
    }
    EXPECT_EQ(got, want);
    // The sets hide duplicates. Comparing the number of rows as well shows that no country came
    // twice.
    EXPECT_EQ(rows.size(), want.size());
}

// A filter of a shape made from plane points (a closed ring: a polygon;
// else a line), its envelope in system units.
struct LqFilter {
    // Passed to the stream by copy, but the copy carries the same shape pointer.
    ZE_FILTER f;
    SG_SHAPE geometry = nullptr;
    // Belongs to this object until a stream takes the filter over. The test then sets it to null
    // so that the destructor does not free the stream's shape.
    ZE_SHAPE shape = nullptr;
    int64_t env[4];
    LqFilter(SG_COORDREF ref, std::vector<SG_POINT> pts, LONG method, bool truth) {
        // Clearing the filter first leaves the members that are not set below at zero.
        std::memset(&f, 0, sizeof f);
        ZES_wstrcpy(f.table, u"ZEL.LQ_COUNTRIES");
        ZES_wstrcpy(f.column, u"SHAPE");
        f.filter_type = 1;
        f.method = method;
        f.truth = truth ? 1 : 0;
        const int32_t part = 0;
        EXPECT_EQ(SgShapeCreate(ref, &geometry), 0);
        // The points alone decide the kind of shape: when the last equals the first they close a
        // ring and become a polygon. The box of lqBox does, the two-point equator does not.
        const bool ring = pts.front().x == pts.back().x && pts.front().y == pts.back().y;
        EXPECT_EQ(ring ? SgShapeGeneratePolygon(int32_t(pts.size()), 1, &part, pts.data(), nullptr,
                                                nullptr, geometry)
                       : SgShapeGenerateLine(int32_t(pts.size()), 1, &part, pts.data(), nullptr,
                                             nullptr, geometry),
                  0);
        EXPECT_EQ(ZES_shape_create(ref, &shape), 0);
        EXPECT_EQ(ZES_shape_from_sg(geometry, shape), 0);
        f.shape = shape;
        // Starts reversed, with the minimum above the maximum, so that the first point sets all
        // four values and later ones only widen them.
        env[0] = env[1] = INT64_MAX;
        env[2] = env[3] = INT64_MIN;
        for (const SG_POINT& p : pts) {
            env[0] = std::min(env[0], lqSys(p.x)), env[1] = std::min(env[1], lqSys(p.y));
            env[2] = std::max(env[2], lqSys(p.x)), env[3] = std::max(env[3], lqSys(p.y));
        }
    }
    // The geometry stays with this object even after the shape has been handed over.
    ~LqFilter() {
        ZES_shape_free(shape);
        SgShapeFree(geometry);
    }
    // The ids whose shapes relate to the filter as its truth flag asks.
    std::set<int32_t> brute(const LqCountries& c) const {
        // Asks the shape library about the countries one after another, through a search prepared
        // once for the filter's geometry. No stream and no SQL take part, which makes the result
        // an independent measure for the stream's search.
        std::set<int32_t> ids;
        SG_SEARCH search = nullptr;
        EXPECT_EQ(SgSearchCreate(geometry, int32_t(f.method), &search), 0);
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            // A row without a shape is left out whatever the truth flag says, so a filter that
            // asks for shapes not meeting it does not expect that row either.
            if (c.shapes[i] == nullptr)
                continue;
            int32_t mask = 0, matrix[9] = {};
            const int rc = SgsSrchComp(search, c.shapes[i], int32_t(f.method), &mask, matrix, 0);
            // SG_FAILURE is an ordinary answer here, meaning the relation does not hold. Only
            // other codes count as errors.
            EXPECT_TRUE(rc == SG_SUCCESS || rc == SG_FAILURE) << rc;
            // With the truth flag set, countries that relate to the filter are kept; without it,
            // those that do not.
            if ((rc == SG_SUCCESS) == (f.truth != 0))
                ids.insert(int32_t(i + 1));
        }
        SgSearchFree(search);
        return ids;
    }
};

// A ring from the lower left corner up, right, down and back. The fifth point repeats the first,
// which is what makes LqFilter build a polygon.
std::vector<SG_POINT> lqBox(double x1, double y1, double x2, double y2) {
    return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}, {x1, y1}};
}

TEST(Db2LayerQuery, SearchesReturnTheRowsABruteForceOfTheShapesFinds) {
    LQ_DB(db, open, c);
    LqStream st(open.conn);
    const std::vector<SG_POINT> europe = lqBox(-10, 35, 30, 60);
    const std::vector<SG_POINT> equator = {{-20, 0.5}, {60, 0.5}};
    const std::vector<SG_POINT> alps = {{0, 45}, {25, 52}};
    const std::vector<SG_POINT> tiny = lqBox(10.1, 50.1, 10.2, 50.2); // inside Germany
    // Each case varies the relation asked for, the truth flag, the search envelope, the result
    // codes and the select list. The case of shapes not meeting the filter has to go without an
    // envelope, since an envelope would drop the very rows it looks for.
    struct Case {
        const char* name;
        std::vector<std::pair<const std::vector<SG_POINT>*, LONG>> filters; // shape, method
        bool truth;
        bool envelope; // the filters' envelope as the search envelope
        bool results;
        bool select_shape;
    } cases[] = {
        {"envelopes", {{&europe, 0}}, true, true, false, true},
        {"envelopes by grid", {{&europe, 1}}, true, true, false, true},
        {"common point", {{&europe, 2}}, true, true, false, true},
        {"interiors meet", {{&europe, 7}}, true, true, true, false},
        {"shape in the filter", {{&europe, 10}}, true, true, false, true},
        {"filter in the shape", {{&tiny, 9}}, true, true, false, true},
        {"line meets the interiors", {{&equator, 7}}, true, true, false, false},
        {"first vertex inside", {{&tiny, 13}}, true, true, false, true},
        {"not meeting, no envelope", {{&europe, 2}}, false, false, false, true},
        {"two filters", {{&europe, 2}, {&alps, 5}}, true, false, true, true},
    };
    // One stream serves all the cases, so each round also shows that a closed query leaves nothing
    // behind for the next.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::vector<std::unique_ptr<LqFilter>> fs;
        std::vector<ZE_FILTER> filters;
        // Reversed like the envelope of a filter, then widened to the union of the filters'
        // envelopes.
        int64_t env[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        std::set<int32_t> want;
        for (size_t i = 0; i < k.filters.size(); ++i) {
            fs.emplace_back(new LqFilter(c.ref, *k.filters[i].first, k.filters[i].second, k.truth));
            filters.push_back(fs.back()->f);
            // Taken before the shapes are handed to the stream.
            const std::set<int32_t> ids = fs.back()->brute(c);
            if (i == 0) {
                want = ids;
            } else {
                // Several filters must hold together, so the expected ids are the intersection:
                // with 1, 2, 3 from the first filter and 2, 3, 4 from the second, 2 and 3 remain.
                std::set<int32_t> both;
                for (int32_t id : ids)
                    if (want.count(id))
                        both.insert(id);
                want = both;
            }
            for (int e = 0; e < 2; ++e) {
                env[e] = std::min(env[e], fs.back()->env[e]);
                env[e + 2] = std::max(env[e + 2], fs.back()->env[e + 2]);
            }
        }
        // Applies the where clause below to the expected ids: 8 goes, because 8 % 5 is 3. erase
        // returns the next position, so the iterator is moved on only when nothing is erased.
        for (auto it = want.begin(); it != want.end();)
            it = *it % 5 == 3 ? want.erase(it) : std::next(it);
        // A minimum above the maximum is an empty envelope, which stands for no envelope search.
        const int64_t none[4] = {1, 1, 0, 0};
        std::vector<const char16_t*> columns = {u"OBJECTID"};
        if (k.select_shape)
            columns.push_back(u"SHAPE");
        ASSERT_EQ(lqSetUp(st.s, columns, u"RANK <> 3", nullptr), 0) << open.text();
        // The stream takes the filters and their shapes over.
        for (auto& lf : fs)
            lf->shape = nullptr;
        // The copies in filters still carry the shape pointers, although the owners were cleared
        // just before. The search is given after the set-up of the query and before its
        // description and execution.
        ASSERT_EQ(db2test::setFilters(st.s, filters.data(), int(filters.size()),
                                      k.envelope ? env : none, k.results ? 1 : 0),
                  0)
            << open.text();
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0);
        std::free(defs);
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0) << open.text();
        LqShape z;
        int32_t id = 0;
        void* values[2] = {&id, z.shape};
        SHORT ind[2] = {0, 0};
        LONG row_id = 0, results[2] = {0, 0};
        std::set<int32_t> got;
        // Below any longitude, so the first row passes the order check.
        double last_minx = -1e300;
        int rc = 0;
        while ((rc = DB_stream_fetch_row(st.s, 0, values, ind, results, &row_id)) == 0) {
            got.insert(id);
            // By grid: the rows come by the left edges of their boxes.
            const double minx = c.polygons[size_t(id - 1)].box[0];
            // The small tolerance allows for coordinates rounded to system units: two boxes whose
            // left edges nearly coincide may come in either order.
            if (k.filters[0].second == 1) {
                EXPECT_GE(minx + 1e-6, last_minx) << id;
            }
            last_minx = minx;
            if (k.select_shape) {
                EXPECT_EQ(ind[1], 2);
            }
            if (k.results) {
                // A row that is handed out has met the filters, so the first filter must have left
                // a result other than 0.
                EXPECT_NE(results[0], 0) << id;
            }
        }
        EXPECT_EQ(rc, -4) << open.text();
        EXPECT_EQ(got, want);
        // Guards the case itself: two empty sets would agree without testing anything.
        EXPECT_FALSE(want.empty());
        DB_stream_close(st.s, 0, 1);
    }
}

TEST(Db2LayerInsert, CountriesWrittenThroughTheStreamReadBackAsTheyWent) {
    LQ_DB(db, open, c);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(open.conn, nullptr, 72, &layer), 0);
    ZE_REGINFO reg;
    ASSERT_EQ(lqRegistration(nullptr, u"ZEL.LQ_WRITTEN", &reg), 0);
    LqStream ins(open.conn);
    // Writable arrays, because the name list takes non-const pointers.
    WCHAR n0[] = u"OBJECTID", n1[] = u"RANK", n2[] = u"SHAPE";
    WCHAR* names[] = {n0, n1, n2};
    ASSERT_EQ(DB_stream_init_insert_table(ins.s, u"ZEL.LQ_WRITTEN", &reg, 0, 3, names, nullptr), 0)
        << open.text();
    ZE_COLUMN_DEFW defs[3];
    std::memset(defs, 0, sizeof defs);
    const LONG types[3] = {ZE_INT32_TYPE, ZE_INT32_TYPE, ZE_SHAPE_TYPE};
    // The definitions must follow the order of the names given at the set-up. The shape column
    // states no size, the integers their 4 bytes.
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(defs[i].column_name, names[i]);
        defs[i].zel_type = types[i];
        defs[i].size = i < 2 ? 4 : 0;
    }
    ASSERT_EQ(DB_stream_init_array_insert(ins.s, 3, defs, 0), 0) << open.text();
    {
        // A version's rows of a layer go to the registration's adds table
        // (a table without versions has none: -37); a shape in a column
        // that is not the layer's is refused.
        LqStream other(open.conn);
        EXPECT_EQ(
            DB_stream_init_insert_table(other.s, u"ZEL.LQ_WRITTEN", &reg, 5, 3, names, nullptr),
            ZE_TABLE_NOEXIST);
        // The names are turned round while the definitions keep their order. The shape, still
        // defined third, now falls on OBJECTID, and the second step refuses it with -114. The
        // first step accepts the names, as it does not know the types yet.
        WCHAR* moved[] = {n2, n1, n0};
        ASSERT_EQ(
            DB_stream_init_insert_table(other.s, u"ZEL.LQ_WRITTEN", &reg, 0, 3, moved, nullptr), 0);
        EXPECT_EQ(DB_stream_init_array_insert(other.s, 3, defs, 0), -114);
    }
    // Each country goes as the server holds it: compressed, with its points.
    double box[4] = {1e300, 1e300, -1e300, -1e300};
    for (size_t i = 0; i < c.polygons.size(); ++i) {
        const int32_t id = int32_t(i + 1), rank = id % 5;
        LqShape z;
        // The shape sent holds both forms. It keeps its plain points, while the compressed bytes
        // are made in a second shape and copied into a buffer of exactly their size. The box
        // gathers the extent expected at the end.
        if (c.shapes[i] != nullptr) {
            ASSERT_EQ(ZES_shape_from_sg(c.shapes[i], z.shape), 0);
            LqShape packed;
            ASSERT_EQ(ZES_shape_from_sg(c.shapes[i], packed.shape), 0);
            ASSERT_EQ(ZES_feature_compress(packed.shape, 16), 0);
            const LONG size = ZES_get_compressed_buffer_size(packed.shape);
            ASSERT_EQ(ZES_comp_feature_alloc_by_size(z.shape, 16, size), 0);
            std::memcpy(z.shape->comp, packed.shape->comp, size_t(size));
            const double* b = c.polygons[i].box;
            box[0] = std::min(box[0], b[0]), box[1] = std::min(box[1], b[1]);
            box[2] = std::max(box[2], b[2]), box[3] = std::max(box[3], b[3]);
        }
        // For an insert the indicator is 0 for a value and 1 for NULL. The country without a shape
        // still passes its empty shape, and the indicator alone makes the column NULL.
        int16_t ind[3] = {0, 0, int16_t(c.shapes[i] != nullptr ? 0 : 1)};
        void* values[3] = {const_cast<int32_t*>(&id), const_cast<int32_t*>(&rank), z.shape};
        ASSERT_EQ(DB_stream_execute_insert_table(ins.s, ind, values, 0, 0), 0)
            << id << " " << open.text();
    }
    ASSERT_EQ(db_transaction_commit(open.conn), 0) << open.text();
    // The extent the written shapes make.
    _ZE_LayerRecord grown;
    // Layer 72 started with an empty extent, so the result must equal the union of the written
    // countries' boxes and not something wider.
    ASSERT_EQ(DB_layer_update_extent(ins.s, &grown), 0);
    EXPECT_NEAR(grown.envelope.minx, box[0], 1e-6);
    EXPECT_NEAR(grown.envelope.miny, box[1], 1e-6);
    EXPECT_NEAR(grown.envelope.maxx, box[2], 1e-6);
    EXPECT_NEAR(grown.envelope.maxy, box[3], 1e-6);
    // The database's own envelopes of the stored shapes are the shapefile's.
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.lq_written w JOIN zel.lq_countries c USING "
                      "(objectid) WHERE abs(db2gse.st_minx(w.shape) - db2gse.st_minx(c.shape)) "
                      "+ abs(db2gse.st_maxy(w.shape) - db2gse.st_maxy(c.shape)) < 2e-6 AND "
                      "db2gse.st_srid(w.shape) = 9101"),
              std::to_string(c.polygons.size() - 1));

    // Read back through a query stream.
    LqStream st(open.conn);
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    // This description is allocated with the library's functions, unlike one built on the stack,
    // so ZES_queryinfo_clear can release it.
    ASSERT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    ZES_wstrcpy(info.construct->tables[0], u"ZEL.LQ_WRITTEN");
    ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 2;
    ZES_wstrcpy(info.columns[0], u"OBJECTID");
    ZES_wstrcpy(info.columns[1], u"SHAPE");
    ASSERT_EQ(DB_stream_init_query_layer(st.s, &info, nullptr, nullptr, nullptr), 0) << open.text();
    // Cleared before a single row is fetched, so the rows below also show that the stream does not
    // go back to the caller's description.
    ZES_queryinfo_clear(&info);
    int rc = 0;
    const std::vector<LqRow> rows = lqFetched(st.s, &rc, 72);
    ASSERT_EQ(rc, 0) << open.text();
    ASSERT_EQ(rows.size(), c.polygons.size());
    for (const LqRow& r : rows) {
        EXPECT_EQ(r.has_shape, r.id != kLqNoShape) << r.id;
        EXPECT_EQ(r.points, c.points[size_t(r.id - 1)]) << r.id;
    }
}

// The compressed shape of a country, as the server hands it to a stream.
void lqPacked(const LqCountries& c, size_t i, ZE_SHAPE out) {
    // i counts from 0, so country 20 is 19, and the country must have a shape. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    ASSERT_EQ(ZES_shape_from_sg(c.shapes[i], out), 0);
    LqShape packed;
    ASSERT_EQ(ZES_shape_from_sg(c.shapes[i], packed.shape), 0);
    ASSERT_EQ(ZES_feature_compress(packed.shape, 16), 0);
    const LONG size = ZES_get_compressed_buffer_size(packed.shape);
    ASSERT_EQ(ZES_comp_feature_alloc_by_size(out, 16, size), 0);
    std::memcpy(out->comp, packed.shape->comp, size_t(size));
}

TEST(Db2LayerUpdate, ShapesAndAttributesSetByRowAndByWhereClauseReadBack) {
    LQ_DB(db, open, c);
    // The rows are copied with plain SQL and so pass no stream. The layer's extent stays empty
    // until the update writes a shape.
    ASSERT_TRUE(db.exec("INSERT INTO zel.lq_written SELECT * FROM zel.lq_countries"));
    ZE_REGINFO reg;
    ASSERT_EQ(lqRegistration(nullptr, u"ZEL.LQ_WRITTEN", &reg), 0);
    WCHAR n0[] = u"RANK", n1[] = u"SHAPE", n2[] = u"OBJECTID";
    // The row-id column comes last. In an update by row its value picks the row, while the columns
    // before it are set. An update by where clause does not name it.
    WCHAR* names[] = {n0, n1, n2};
    ZE_COLUMN_DEFW defs[3];
    std::memset(defs, 0, sizeof defs);
    const LONG types[3] = {ZE_INT32_TYPE, ZE_SHAPE_TYPE, ZE_INT32_TYPE};
    for (int i = 0; i < 3; ++i) {
        ZES_wstrcpy(defs[i].column_name, names[i]);
        defs[i].zel_type = types[i];
        defs[i].size = i == 1 ? 0 : 4;
    }
    // Row 10 takes country 20's shape and rank 99.
    LqStream up(open.conn);
    ASSERT_EQ(DB_stream_init_set_row(up.s, &reg, -1, 3, names), 0) << open.text();
    ASSERT_EQ(DB_stream_init_update_buffer(up.s, 3, defs), 0) << open.text();
    LqShape twenty;
    // Index 19 is country 20.
    lqPacked(c, 19, twenty.shape);
    int32_t rank = 99, id = 10;
    void* values[3] = {&rank, twenty.shape, &id};
    const int16_t ind[3] = {0, 0, 0};
    ASSERT_EQ(DB_stream_execute_update_row(up.s, ind, values, 0, nullptr, 0), 0) << open.text();
    _ZE_LayerRecord grown;
    // Only the shape written through this stream counts: the extent is country 20's box, although
    // the table holds the other countries too.
    ASSERT_EQ(DB_layer_update_extent(up.s, &grown), 0);
    EXPECT_NEAR(grown.envelope.minx, c.polygons[19].box[0], 1e-6);
    EXPECT_NEAR(grown.envelope.maxy, c.polygons[19].box[3], 1e-6);
    // Rows 11 and 12 take country 30's shape through a where clause.
    LqStream where(open.conn);
    WCHAR* shape_only[] = {n1};
    auto* clause = static_cast<WCHAR*>(std::malloc(64 * sizeof(WCHAR)));
    ZES_wstrcpy(clause, u"OBJECTID IN (11, 12)");
    ASSERT_EQ(DB_stream_init_update_table(where.s, &reg, u"ZEL.LQ_WRITTEN", 1, shape_only, clause),
              0)
        << open.text();
    // One column is set, so the definitions start at the shape's entry and only one is passed. Its
    // value array has one entry as well.
    ASSERT_EQ(DB_stream_init_update_buffer(where.s, 1, &defs[1]), 0) << open.text();
    LqShape thirty;
    lqPacked(c, 29, thirty.shape);
    void* one[1] = {thirty.shape};
    ASSERT_EQ(DB_stream_execute_update_table(where.s, ind, one, 0), 0) << open.text();
    ASSERT_EQ(db_transaction_commit(open.conn), 0);
    // The third column asks whether the shape's left edge is country 30's. Row 10 has country 20's
    // shape and the new rank. Rows 11 and 12 have the new shape and keep their ranks, 11 % 5 = 1
    // and 12 % 5 = 2. Row 13 lies outside the clause and shows that nothing else changed.
    EXPECT_EQ(db.rows("SELECT objectid, rank, abs(db2gse.st_minx(shape) - db2gse.st_minx(("
                      "SELECT shape FROM zel.lq_countries WHERE objectid = 30))) < 1e-5 FROM "
                      "zel.lq_written WHERE objectid BETWEEN 10 AND 13 ORDER BY 1"),
              "10|99|f 11|1|t 12|2|t 13|3|f");

    // Read back through a query stream.
    int rc = 0;
    LqStream back(open.conn);
    _ZE_QueryInfo info;
    ZES_initialize_queryinfo(&info);
    ASSERT_EQ(ZES_construct_alloc(1, &info.construct), 0);
    ZES_wstrcpy(info.construct->tables[0], u"ZEL.LQ_WRITTEN");
    // Allocating the construct provides room for the table name only as far as used here; the
    // where text and the by clause are allocated separately and go with ZES_queryinfo_clear.
    info.construct->where = static_cast<WCHAR*>(ZES_calloc(64, sizeof(WCHAR)));
    ZES_wstrcpy(info.construct->where, u"OBJECTID BETWEEN 9 AND 12");
    info.by_clause = static_cast<WCHAR*>(ZES_calloc(32, sizeof(WCHAR)));
    ZES_wstrcpy(info.by_clause, u" ORDER BY OBJECTID");
    ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
    info.num_columns = 2;
    ZES_wstrcpy(info.columns[0], u"OBJECTID");
    ZES_wstrcpy(info.columns[1], u"SHAPE");
    ASSERT_EQ(DB_stream_init_query_layer(back.s, &info, nullptr, nullptr, nullptr), 0)
        << open.text();
    ZES_queryinfo_clear(&info);
    const std::vector<LqRow> rows = lqFetched(back.s, &rc, 72);
    ASSERT_EQ(rc, 0) << open.text();
    ASSERT_EQ(rows.size(), 4u);
    // The ids are 9 to 12. Row 9 still has its own shape, at index 8, row 10 has country 20's, at
    // index 19, and rows 11 and 12 have country 30's, at index 29.
    EXPECT_EQ(rows[0].points, c.points[8]);
    EXPECT_EQ(rows[1].points, c.points[19]);
    EXPECT_EQ(rows[2].points, c.points[29]);
    EXPECT_EQ(rows[3].points, c.points[29]);
}

// "*" of the layer's table, alone, qualified with the table or after another
// column: its columns one by one, the spatial column as the engine's shapes
// and the row ids read from the registered row-id column; a spatial column
// named again after a star is the one read as the shapes, and the columns
// after the star keep their places.
TEST(Db2LayerQuery, AStarOfTheLayersTableReadsEveryColumnWithItsShapes) {
    LQ_DB(db, open, c);
    using Items = std::vector<const char16_t*>;
    // The star is the last item in each list. That makes the number of items before it the offset
    // of its columns.
    const Items lists[] = {{u"*"},
                           {u"LQ_COUNTRIES.*"},
                           {u"ZEL.LQ_COUNTRIES.*"},
                           {u"RANK", u"*"},
                           {u"RANK", u"LQ_COUNTRIES.*"}};
    for (const Items& items : lists) {
        const char16_t* star = items.back();
        SCOPED_TRACE(std::to_string(items.size()) + " items, " +
                     std::string(star, star + std::char_traits<char16_t>::length(star)));
        // The star's columns begin after the leading column.
        const int lead = int(items.size()) - 1;
        LqStream st(open.conn);
        ASSERT_EQ(lqSetUp(st.s, items, u"OBJECTID < 6", u" ORDER BY OBJECTID"), 0) << open.text();
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        _ZE_LayerRecord** layers = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, &layers), 0) << open.text();
        ASSERT_EQ(n, 3 + lead);
        std::u16string names;
        // The names are joined into one text so that a single comparison covers both their order
        // and their number. The comparison ignores case.
        for (int i = 0; i < n; ++i)
            names += std::u16string(i ? u" " : u"") + defs[i].column_name;
        EXPECT_EQ(ZES_wstrcasecmp(names.c_str(),
                                  lead ? u"RANK OBJECTID RANK SHAPE" : u"OBJECTID RANK SHAPE"),
                  0);
        EXPECT_EQ(defs[2 + lead].zel_type, ZE_SHAPE_TYPE);
        ASSERT_NE(layers[2 + lead], nullptr);
        EXPECT_EQ(layers[2 + lead]->layer_id, kLqLayerId);
        std::free(defs);
        std::free(layers);
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0) << open.text();
        LqShape z;
        int32_t first = 0, id = 0, rank = 0;
        // The array has room for the leading column, and values skips that place when there is
        // none. With lead 1 it points at first, with lead 0 one further, at id, so the star's
        // columns land in the same variables either way.
        void* both[4] = {&first, &id, &rank, z.shape};
        void** values = both + 1 - lead;
        SHORT ind[4] = {0, 0, 0, 0};
        LONG row_id = 0;
        int rc = 0, want = 1;
        while ((rc = DB_stream_fetch_row(st.s, 0, values, ind, nullptr, &row_id)) == 0) {
            SCOPED_TRACE(id);
            // The ids must run from 1 without a gap. After the row with id 5 want is 6, which the
            // check behind the loop uses to prove that no row was missing.
            EXPECT_EQ(id, want++);
            EXPECT_EQ(row_id, id);
            EXPECT_EQ(rank, id % 5);
            if (lead) {
                // The leading RANK and the star's RANK are two result columns of one table column,
                // so they must agree.
                EXPECT_EQ(first, rank);
            }
            ASSERT_EQ(ind[2 + lead], id == kLqNoShape ? 1 : 2);
            if (id == kLqNoShape)
                continue;
            ASSERT_EQ(ZES_feature_uncompress(0, z.shape, nullptr), 0);
            EXPECT_EQ(std::vector<ZE_INT64>(z.shape->pts, z.shape->pts + 2 * z.shape->numofpts),
                      c.points[size_t(id - 1)]);
        }
        EXPECT_EQ(rc, -4) << open.text();
        EXPECT_EQ(want, 6);
    }
    // The spatial column named after the star: the shapes read in its
    // place, the star's own spatial column not read here.
    LqStream st(open.conn);
    // The star expands to three columns between the two named ones: RANK, OBJECTID, RANK, SHAPE,
    // SHAPE. The result column at index 4 is therefore the one read as shapes, and the one at
    // index 3 is not.
    ASSERT_EQ(lqSetUp(st.s, {u"RANK", u"*", u"SHAPE"}, u"OBJECTID = 2", nullptr), 0) << open.text();
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0) << open.text();
    ASSERT_EQ(n, 5);
    EXPECT_EQ(ZES_wstrcasecmp(defs[4].column_name, u"SHAPE"), 0);
    EXPECT_EQ(defs[4].zel_type, ZE_SHAPE_TYPE);
    EXPECT_NE(defs[3].zel_type, ZE_SHAPE_TYPE);
    std::free(defs);
    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0) << open.text();
    LqShape z;
    int32_t rank = 0, id = 0, rank2 = 0;
    // The table's own spatial column is not read here.
    void* values[5] = {&rank, &id, &rank2, nullptr, z.shape};
    SHORT ind[5] = {0, 0, 0, 0, 0};
    ASSERT_EQ(DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr), 0) << open.text();
    EXPECT_EQ(id, 2);
    EXPECT_EQ(rank, 2);
    EXPECT_EQ(rank2, 2);
    ASSERT_EQ(ind[4], 2);
    ASSERT_EQ(ZES_feature_uncompress(0, z.shape, nullptr), 0);
    EXPECT_EQ(std::vector<ZE_INT64>(z.shape->pts, z.shape->pts + 2 * z.shape->numofpts),
              c.points[1]);
    EXPECT_EQ(DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr), -4);
}

// The describe cache: a select set up again is described from the cache
// and prepared only when it runs, its rows as DB2 gives them; switched off,
// every set-up prepares. "*" of the layer's table names its columns, so a
// cached select keeps reading them when the table gains a column, and the
// next set-up reads the new one too.
TEST(Db2LayerQuery, ASelectSetUpAgainIsDescribedFromTheCache) {
    LQ_DB(db, open, c);
    // Reaches the stream's query record, where a prepared statement and the use of a cache entry
    // can be seen directly. Neither shows in the rows.
    auto record = [](LqStream& st) { return static_cast<DB_QueryStream*>(st.s->query.record); };
    std::vector<LqRow> first;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Lives for one round only. The connection's pointer to it is therefore taken back within
        // the round, once the rows have been fetched.
        ServerConfigRecord off{};
        off.disabledc = 1;
        if (round == 2)
            open.conn->server_config = &off;
        LqStream st(open.conn);
        ASSERT_EQ(lqSetUp(st.s, {u"OBJECTID", u"SHAPE"}, u"OBJECTID < 4", u" ORDER BY 1"), 0)
            << open.text();
        ASSERT_NE(record(st), nullptr);
        // Round 0 finds no entry and prepares. Round 1 finds the entry round 0 left, so it has a
        // cache entry and nothing prepared. Round 2 has the cache switched off and prepares again.
        const bool cached = round == 1;
        EXPECT_EQ(record(st)->def.prepared != 0, !cached);
        EXPECT_EQ(record(st)->desc_entry != nullptr, cached);
        int rc = 0;
        const std::vector<LqRow> rows = lqFetched(st.s, &rc);
        open.conn->server_config = nullptr;
        ASSERT_EQ(rc, 0) << open.text();
        ASSERT_EQ(rows.size(), 3u);
        // The first round's rows are the measure for the other two, so taking the description from
        // the cache must not change what is read.
        if (round == 0) {
            first = rows;
            continue;
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].id, first[i].id);
            EXPECT_EQ(rows[i].points, first[i].points);
        }
    }
    // "*" cached, then the table gains a column.
    for (int round = 0; round < 2; ++round) {
        // The same select twice: the first round fills the cache, the second is described from it.
        // Both report the table's three columns.
        LqStream st(open.conn);
        ASSERT_EQ(lqSetUp(st.s, {u"*"}, u"OBJECTID = 1", nullptr), 0) << open.text();
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0) << open.text();
        std::free(defs);
        EXPECT_EQ(n, 3);
        EXPECT_EQ(record(st)->desc_entry != nullptr, round == 1);
    }
    // Set up and described, but not yet run, while the table still has three columns. The column
    // is added between this description and the execution.
    LqStream st(open.conn);
    ASSERT_EQ(lqSetUp(st.s, {u"*"}, u"OBJECTID = 1", nullptr), 0) << open.text();
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0) << open.text();
    std::free(defs);
    ASSERT_EQ(n, 3);
    // Ends the connection's transaction first, since ALTER TABLE needs the table for itself.
    ASSERT_EQ(db_transaction_commit(open.conn), 0);
    ASSERT_TRUE(db.exec("ALTER TABLE zel.lq_countries ADD COLUMN extra integer"));
    ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0) << open.text();
    {
        LqShape z;
        int32_t id = 0, rank = 0;
        // Three targets are enough although the table has four columns by now, because the text
        // names the columns found at the set-up.
        void* values[3] = {&id, &rank, z.shape};
        SHORT ind[3] = {0, 0, 0};
        ASSERT_EQ(DB_stream_fetch_row(st.s, 0, values, ind, nullptr, nullptr), 0) << open.text();
        EXPECT_EQ(id, 1);
        EXPECT_EQ(rank, 1);
        EXPECT_EQ(ind[2], 2);
    }
    // The changed table makes the cached description unusable. The new set-up has no cache entry
    // and describes four columns.
    LqStream again(open.conn);
    ASSERT_EQ(lqSetUp(again.s, {u"*"}, u"OBJECTID = 1", nullptr), 0) << open.text();
    EXPECT_EQ(record(again)->desc_entry, nullptr);
    ASSERT_EQ(DB_stream_describe_sql(again.s, nullptr, &n, &defs, nullptr), 0) << open.text();
    std::free(defs);
    EXPECT_EQ(n, 4);
}

TEST(Db2LayerQuery, TheLayersColumnsAndTheirRefusals) {
    LQ_DB(db, open, c);
    LqStream st(open.conn);
    // ZE_ROW_ID is the registered row-id column of the layer's table.
    ASSERT_EQ(lqSetUp(st.s, {u"ZE_ROW_ID", u"SHAPE"}, u"OBJECTID < 4", u" ORDER BY 1"), 0)
        << open.text();
    int rc = 0;
    std::vector<LqRow> rows = lqFetched(st.s, &rc);
    ASSERT_EQ(rc, 0) << open.text();
    ASSERT_EQ(rows.size(), 3u);
    // The id was fetched from the column named ZE_ROW_ID, and lqFetched has compared it with the
    // shape's feature id as well.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(rows[size_t(i)].id, i + 1);
        EXPECT_EQ(rows[size_t(i)].points, c.points[size_t(i)]);
    }
    DB_stream_close(st.s, 0, 1);
    // Without a registered row-id column.
    lqRegFlags = 4;
    EXPECT_EQ(lqSetUp(st.s, {u"ZE_ROW_ID"}, nullptr, nullptr), DB_QUERY_NO_ROWID_COLUMN);
    // Its shapes are still read (as the other database's layer reads them),
    // with no row id added.
    ASSERT_EQ(lqSetUp(st.s, {u"OBJECTID", u"SHAPE"}, u"OBJECTID < 4", u" ORDER BY 1"), 0)
        << open.text();
    // The last argument makes lqFetched expect a feature id of 0 in each shape.
    rows = lqFetched(st.s, &rc, kLqLayerId, false);
    ASSERT_EQ(rc, 0) << open.text();
    ASSERT_EQ(rows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rows[size_t(i)].points, c.points[size_t(i)]);
    DB_stream_close(st.s, 0, 1);
    // Restored, because the log checks below expect a table with its row-id column.
    lqRegFlags = 1 | 4;
    // Through a log file: of a table the query does not read (-24), of
    // another layer's features (-133).
    _ZE_LogFile log;
    std::memset(&log, 0, sizeof log);
    ZES_wstrcpy(log.table_name, u"ZEL.LQ_WRITTEN");
    log.flags = DB_LOG_FLAG_TABLE;
    EXPECT_EQ(db2test::shapelayer::queryTables(st.s, {u"ZEL.LQ_COUNTRIES"}, {u"OBJECTID"}, nullptr,
                                               nullptr, nullptr, &log),
              DB_QUERY_LAYER_MISMATCH);
    // The table now is the query's, named without its owner. The refusal therefore comes from the
    // layer id, 72 where the table's layer is 71, and has a code of its own.
    ZES_wstrcpy(log.table_name, u"LQ_COUNTRIES");
    log.flags = DB_LOG_FLAG_LAYER;
    log.layer_id = 72;
    EXPECT_EQ(db2test::shapelayer::queryTables(st.s, {u"ZEL.LQ_COUNTRIES"}, {u"OBJECTID"}, nullptr,
                                               nullptr, nullptr, &log),
              -133);
}

// The layer a stream is given before its set-up (the one whose spatial
// column the select list names) stays when its table is among the query's,
// in either place; the spatial column named after that table is the shape
// column of that layer. Without one the first table's layer is the
// stream's; a given layer of a table the query does not read is refused
// (-24).
TEST(Db2LayerQuery, AGivenLayerOfOneOfTheQuerysTablesIsTheStreamsLayer) {
    LQ_DB(db, open, c);
    struct Case {
        const char16_t* given;
        std::vector<const char16_t*> tables;
        std::vector<const char16_t*> columns;
        int rc;
        LONG layer;
        int shape; // the result column of the shapes, or -1
    };
    // The first case gives no layer and takes the first table's. The next two give the second
    // table's layer and name its shape column in either place, once without the owner. The fourth
    // turns the order of the tables round. The last gives a layer whose table is not in the query.
    const Case cases[] = {
        {nullptr,
         {u"ZEL.LQ_COUNTRIES", u"ZEL.LQ_WRITTEN"},
         {u"ZEL.LQ_COUNTRIES.OBJECTID"},
         0,
         kLqLayerId,
         -1},
        {u"ZEL.LQ_WRITTEN",
         {u"ZEL.LQ_COUNTRIES", u"ZEL.LQ_WRITTEN"},
         {u"ZEL.LQ_WRITTEN.SHAPE", u"ZEL.LQ_COUNTRIES.OBJECTID"},
         0,
         72,
         0},
        {u"ZEL.LQ_WRITTEN",
         {u"ZEL.LQ_COUNTRIES", u"ZEL.LQ_WRITTEN"},
         {u"ZEL.LQ_COUNTRIES.OBJECTID", u"LQ_WRITTEN.SHAPE"},
         0,
         72,
         1},
        {u"ZEL.LQ_COUNTRIES",
         {u"ZEL.LQ_WRITTEN", u"ZEL.LQ_COUNTRIES"},
         {u"ZEL.LQ_COUNTRIES.SHAPE"},
         0,
         kLqLayerId,
         0},
        {u"ZEL.LQ_WRITTEN",
         {u"ZEL.LQ_COUNTRIES"},
         {u"OBJECTID", u"SHAPE"},
         DB_QUERY_LAYER_MISMATCH,
         0,
         -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE("case " + std::to_string(&k - cases));
        LqStream st(open.conn);
        // The layer has to be given before the set-up, which then keeps or refuses it.
        if (k.given != nullptr) {
            ASSERT_EQ(DB_stream_set_layer(st.s, k.given, nullptr), 0) << open.text();
        }
        ASSERT_EQ(db2test::shapelayer::queryTables(st.s, k.tables, k.columns, nullptr, nullptr),
                  k.rc)
            << open.text();
        if (k.rc != 0)
            continue;
        ASSERT_NE(db_stream_get_layer(st.s), nullptr);
        EXPECT_EQ(db_stream_get_layer(st.s)->layer_id, k.layer);
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        _ZE_LayerRecord** layers = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, &layers), 0) << open.text();
        ASSERT_EQ(n, SHORT(k.columns.size()));
        for (int i = 0; i < n; ++i) {
            SCOPED_TRACE(i);
            // Checked for each column, so a second column read as shapes would fail too. With
            // shape -1 no column may be one.
            EXPECT_EQ(defs[i].zel_type == ZE_SHAPE_TYPE, i == k.shape);
            if (i == k.shape) {
                ASSERT_NE(layers[i], nullptr);
                EXPECT_EQ(layers[i]->layer_id, k.layer);
            }
        }
        std::free(defs);
        std::free(layers);
    }
}

// A query's automatic log: a log of a table the query reads gives the
// stream that table's layer and its feature table; a log whose layer the
// query does not read is refused (-24) and leaves logging off.
TEST(Db2LayerQuery, AnAutomaticLogGivesTheQueryItsLayer) {
    LQ_DB(db, open, c);
    ASSERT_EQ(DB_log_init(open.conn), 0);
    // Opens a log of the given kind and returns its descriptor. It uses EXPECT because the ASSERT
    // macros cannot be used in a function that returns a value.
    auto logOf = [&](const char16_t* name, const char16_t* table, LONG flags, LONG layer_id) {
        _ZE_LogFile r;
        ZES_loginfo_initialize(&r);
        ZES_wstrcpy(r.logfile_name, name);
        ZES_wstrcpy(r.table_name, table);
        r.flags = flags;
        r.layer_id = layer_id;
        LONG fd = 0;
        EXPECT_EQ(DB_log_open(open.conn, &r, 3, &fd), 0);
        return fd;
    };
    // This log gives only a table and the layer id 0, so the stream has to find layer 72 through
    // the table's name. The other two name their layers.
    const LONG written = logOf(u"LQ_LOG_WRITTEN", u"ZEL.LQ_WRITTEN", DB_LOG_FLAG_TABLE, 0);
    const LONG countries =
        logOf(u"LQ_LOG_COUNTRIES", u"ZEL.LQ_COUNTRIES", DB_LOG_FLAG_LAYER, kLqLayerId);
    const LONG other = logOf(u"LQ_LOG_OTHER", u"ZEL.LQ_WRITTEN", DB_LOG_FLAG_LAYER, 72);
    {
        LqStream st(open.conn);
        ASSERT_EQ(db2test::shapelayer::queryTables(st.s, {u"ZEL.LQ_COUNTRIES", u"ZEL.LQ_WRITTEN"},
                                                   {u"ZEL.LQ_COUNTRIES.OBJECTID"}, nullptr,
                                                   nullptr),
                  0)
            << open.text();
        ASSERT_NE(db_stream_get_layer(st.s), nullptr);
        EXPECT_EQ(db_stream_get_layer(st.s)->layer_id, kLqLayerId);
        // Before the log, the stream has the layer of its first table. The log replaces it with
        // that of the second, although the query itself stays as it was set up.
        ASSERT_EQ(DB_stream_set_auto_log(st.s, written), 0) << open.text();
        ASSERT_NE(db_stream_get_layer(st.s), nullptr);
        EXPECT_EQ(db_stream_get_layer(st.s)->layer_id, 72);
        // The feature table carries the database name from the layer's row, DB, before owner and
        // table, while attr.table has the bare name.
        EXPECT_EQ(std::u16string(st.s->attr.feature_table), u"DB.ZEL.LQ_WRITTEN");
        EXPECT_EQ(std::u16string(st.s->attr.table), u"LQ_WRITTEN");
        EXPECT_EQ(st.s->autolog_on, int32_t(written));
        // A second log on the same stream takes the place of the first and brings the layer back
        // to 71.
        ASSERT_EQ(DB_stream_set_auto_log(st.s, countries), 0) << open.text();
        EXPECT_EQ(db_stream_get_layer(st.s)->layer_id, kLqLayerId);
        EXPECT_EQ(std::u16string(st.s->attr.feature_table), u"DB.ZEL.LQ_COUNTRIES");
        EXPECT_EQ(st.s->autolog_on, int32_t(countries));
    }
    {
        LqStream st(open.conn);
        ASSERT_EQ(lqSetUp(st.s, {u"OBJECTID"}, nullptr, nullptr), 0) << open.text();
        // Layer 72 belongs to a table this query does not read. After the refusal the stream keeps
        // its layer, and a fitting log is still accepted.
        EXPECT_EQ(DB_stream_set_auto_log(st.s, other), DB_QUERY_LAYER_MISMATCH);
        EXPECT_EQ(st.s->autolog_on, 0);
        EXPECT_EQ(db_stream_get_layer(st.s)->layer_id, kLqLayerId);
        EXPECT_EQ(DB_stream_set_auto_log(st.s, countries), 0) << open.text();
        EXPECT_EQ(st.s->autolog_on, int32_t(countries));
    }
    // The logs are closed one by one before logging ends for the connection.
    for (LONG fd : {written, countries, other})
        DB_log_close(open.conn, fd);
    DB_log_end(open.conn);
}

// A query restricted to a keyset reads the keyset's rows, also after the
// description it was given is gone; spatial filters on it are refused
// (-444).
TEST(Db2LayerQuery, AKeysetQueryReadsItsRowsAndTakesNoFilters) {
    LQ_DB(db, open, c);
    // Keyset 1 holds the ids 2 and 3. The row of keyset 2 is there to show that the query compares
    // the keyset id: without that, country 5 would come back too.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.lq_keys; CREATE TABLE zel.lq_keys (keyset_id "
                        "integer, long_val integer); GRANT ALL ON zel.lq_keys TO PUBLIC; INSERT "
                        "INTO zel.lq_keys VALUES (1, 2), (1, 3), (2, 5)"));
    ZES_wstrcpy(open.conn->keyset_table_name, u"ZEL.LQ_KEYS");
    const std::vector<SG_POINT> world = lqBox(-180, -90, 180, 90);
    for (bool filtered : {false, true}) {
        SCOPED_TRACE(filtered);
        LqStream st(open.conn);
        _ZE_QueryInfo info;
        ZES_initialize_queryinfo(&info);
        ASSERT_EQ(ZES_construct_alloc(1, &info.construct), 0);
        ZES_wstrcpy(info.construct->tables[0], u"ZEL.LQ_COUNTRIES");
        ASSERT_EQ(ZES_allocate_wstring_array(&info.columns, 2, ZE_QUERYINFO_COLUMN_UNITS), 0);
        info.num_columns = 2;
        ZES_wstrcpy(info.columns[0], u"OBJECTID");
        ZES_wstrcpy(info.columns[1], u"SHAPE");
        // Allocated like the rest of the description, so that clearing it releases the keyset as
        // well.
        info.keyset = static_cast<ZE_KEYSET_PARAMS*>(ZES_calloc(1, sizeof(ZE_KEYSET_PARAMS)));
        ASSERT_NE(info.keyset, nullptr);
        info.keyset->keyset_id = 1;
        ZES_wstrcpy(info.keyset->keyset_column, u"LONG_VAL");
        ZES_wstrcpy(info.keyset->target_table, u"ZEL.LQ_COUNTRIES");
        ZES_wstrcpy(info.keyset->target_column, u"OBJECTID");
        // The result is kept and checked only after the description has been cleared, so a failed
        // set-up does not leave the description behind.
        const int made = DB_stream_init_query_layer(st.s, &info, nullptr, nullptr, nullptr);
        // The stream keeps what it needs of the description.
        ZES_queryinfo_clear(&info);
        ASSERT_EQ(made, 0) << open.text();
        if (filtered) {
            LqFilter f(c.ref, world, 2, true);
            // Copied before the owner's pointer is cleared, so the copy still has the shape.
            ZE_FILTER given = f.f;
            f.shape = nullptr; // the stream takes it over
            const int64_t none[4] = {1, 1, 0, 0};
            ASSERT_EQ(db2test::setFilters(st.s, &given, 1, none, 0), 0) << open.text();
            SHORT n = 0;
            ZE_COLUMN_DEFW* defs = nullptr;
            ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0);
            std::free(defs);
            // The filter is accepted and the query can be described. The refusal comes only from
            // the execution.
            EXPECT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), -444);
            continue;
        }
        int rc = 0;
        const std::vector<LqRow> rows = lqFetched(st.s, &rc);
        ASSERT_EQ(rc, 0) << open.text();
        std::set<int32_t> ids;
        for (const LqRow& r : rows) {
            ids.insert(r.id);
            EXPECT_EQ(r.points, c.points[size_t(r.id - 1)]) << r.id;
        }
        EXPECT_EQ(ids, (std::set<int32_t>{2, 3}));
    }
    // Taken back so that the connection no longer names a table that is dropped below.
    open.conn->keyset_table_name[0] = 0;
    // The rows were read in the connection's open transaction.
    EXPECT_EQ(DB_trans_def_commit(open.conn), 0);
    EXPECT_TRUE(db.exec("DROP TABLE IF EXISTS zel.lq_keys"));
}

// A shape whose value passes the fetch's first shape buffer (1,048,577
// bytes) comes back whole in its own row, and the row after it too.
TEST(Db2LayerQuery, AShapeLargerThanTheShapeBufferComesBackWhole) {
    LQ_DB(db, open, c);
    // A zigzag line of 300,000 points across the layer's extent.
    const int32_t n = 300000;
    std::vector<SG_POINT> pts(static_cast<size_t>(n));
    // x moves east in equal small steps while y jumps between about -60 and 60, with an offset of
    // up to 6 * 0.37 = 2.22. Point 0 is (-170, -60), and point 1 lies at y 60.37. The long jumps
    // keep the compressed value large.
    for (int32_t i = 0; i < n; ++i)
        pts[size_t(i)] = {-170.0 + 340.0 * i / n, (i % 2 != 0 ? 60.0 : -60.0) + (i % 7) * 0.37};
    SG_SHAPE sg = nullptr;
    ASSERT_EQ(SgShapeCreate(c.ref, &sg), 0);
    const int32_t part = 0;
    ASSERT_EQ(SgShapeGenerateLine(n, 1, &part, pts.data(), nullptr, nullptr, sg), 0);
    LqShape z;
    ASSERT_EQ(ZES_shape_from_sg(sg, z.shape), 0);
    SgShapeFree(sg);
    // Copied before the compression, as the points to compare with.
    const std::vector<ZE_INT64> want(z.shape->pts, z.shape->pts + 2 * z.shape->numofpts);
    ASSERT_EQ(ZES_feature_compress(z.shape, 16), 0);
    const LONG size = ZES_get_compressed_buffer_size(z.shape);
    // Guards the test's premise: if the value fitted the first buffer, the second read would not
    // take place and the checks below would prove nothing.
    ASSERT_GT(size + 16, 1048577);
    unsigned char head[8] = {0};
    ZES_encode_varLONG(z.shape->entity, ZES_encode_varLONG(z.shape->numofpts, head));
    // The box is written by hand and encloses the zigzag, whose highest point is 62.22.
    ASSERT_TRUE(db.exec("INSERT INTO zel.lq_countries VALUES (999, 1, ROW(9101, -170, -60, 170, "
                        "62.3, false, 0, 0, false, 0, 0, 0, 0, " +
                        std::to_string(z.shape->numofpts) + ", " + std::to_string(z.shape->entity) +
                        ", '\\x" + lqHex(head, 8) + lqHex(z.shape->comp, size_t(size)) +
                        "'::bytea, '')::db2gse.st_geometry)"));
    LqStream st(open.conn);
    // The descending order brings the large shape first, so country 2 after it shows that the next
    // row is read correctly again.
    ASSERT_EQ(
        lqSetUp(st.s, {u"OBJECTID", u"SHAPE"}, u"OBJECTID IN (2, 999)", u" ORDER BY OBJECTID DESC"),
        0)
        << open.text();
    int rc = 0;
    const std::vector<LqRow> rows = lqFetched(st.s, &rc);
    ASSERT_EQ(rc, 0) << open.text();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].id, 999);
    EXPECT_EQ(rows[0].count, n);
    EXPECT_TRUE(rows[0].points == want);
    EXPECT_EQ(rows[1].id, 2);
    EXPECT_EQ(rows[1].points, c.points[1]);
    // The long shape was read a second time alone, by its row id, into the
    // stream's shape buffer of the value's size (its 8-byte head and the
    // compressed buffer); the row's own buffer stayed.
    const DB_QueryStream* q = db_query_stream(st.s, 0);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->points_bytes, int64_t(size) + 8);
    ASSERT_GE(q->shape_index, 0);
    EXPECT_EQ(q->cols[q->shape_index].bytes, int32_t(DB_QUERY_SHAPE_BYTES));
}

// Rows of one feature in a row (the layer's table joined with a table of
// three rows a country): the first row carries the feature, the next ones
// the shape indicator 3 with the feature the server's slot keeps. A query
// without the row id gets it behind the client's columns, so the feature
// ids are known; a filter that turns a feature down skips all its rows.
TEST(Db2LayerQuery, RowsOfOneFeatureInARowShareItsShape) {
    LQ_DB(db, open, c);
    // Thirty labels from n00 to n29, three to a country: i / 3 + 1 gives country 1 for 0 to 2 and
    // country 10 for 27 to 29.
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.lq_names; CREATE TABLE zel.lq_names (nid "
                        "integer, label varchar(20)); GRANT ALL ON zel.lq_names TO PUBLIC; "
                        "INSERT INTO zel.lq_names SELECT i / 3 + 1, 'n' || lpad(i::text, 2, "
                        "'0') FROM generate_series(0, 29) AS i"));
    // The Americas: of countries 1 to 10 the United States and Argentina meet them.
    const std::vector<SG_POINT> americas = lqBox(-130, -60, -30, 85);
    struct Case {
        const char* name;
        bool with_id;  // OBJECTID among the client's columns
        bool filtered; // a filter of the Americas' box, without a search envelope
    } cases[] = {{"row id selected", true, false},
                 {"row id added", false, false},
                 {"filtered, row id added", false, true},
                 {"filtered, row id selected", true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        LqStream st(open.conn);
        std::vector<const char16_t*> columns = {u"LABEL", u"SHAPE"};
        if (k.with_id)
            columns.insert(columns.begin(), u"OBJECTID");
        ASSERT_EQ(db2test::shapelayer::queryTables(st.s, {u"ZEL.LQ_COUNTRIES", u"ZEL.LQ_NAMES"},
                                                   columns, u"OBJECTID = NID",
                                                   u" ORDER BY OBJECTID, LABEL"),
                  0)
            << open.text();
        // Countries 1 to 10 that have a shape. A filter narrows them to those that meet it.
        // Without a filter the country without a shape is added, since its rows come back too.
        std::set<int32_t> want;
        for (int32_t id = 1; id <= 10; ++id)
            if (id != kLqNoShape)
                want.insert(id);
        std::unique_ptr<LqFilter> filter;
        if (k.filtered) {
            filter.reset(new LqFilter(c.ref, americas, 2, true));
            std::set<int32_t> near;
            for (int32_t id : filter->brute(c))
                if (want.count(id))
                    near.insert(id);
            want = near;
            ZE_FILTER f = filter->f;
            filter->shape = nullptr; // the stream takes it over
            const int64_t none[4] = {1, 1, 0, 0};
            ASSERT_EQ(db2test::setFilters(st.s, &f, 1, none, 0), 0) << open.text();
        } else {
            want.insert(kLqNoShape);
        }
        // Fixes the expected numbers by hand, so a wrong brute force cannot quietly agree with a
        // wrong search.
        ASSERT_EQ(want.size(), k.filtered ? 2u : 10u);
        SHORT n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        ASSERT_EQ(DB_stream_describe_sql(st.s, nullptr, &n, &defs, nullptr), 0) << open.text();
        std::free(defs);
        // The row id the stream adds for itself must not appear in the description.
        ASSERT_EQ(n, SHORT(columns.size()));
        ASSERT_EQ(DB_stream_execute_query(st.s, 0, 0, nullptr, nullptr), 0) << open.text();
        LqShape z;
        int32_t id = 0;
        WCHAR label[32] = {0};
        // The targets follow the select list, so the id goes in front when it is selected and the
        // shape moves from index 1 to 2.
        std::vector<void*> values = {label, z.shape};
        if (k.with_id)
            values.insert(values.begin(), &id);
        SHORT ind[3] = {0, 0, 0};
        const int shape_at = k.with_id ? 2 : 1;
        LONG row_id = 0;
        std::vector<std::string> got;
        std::set<int32_t> seen;
        int32_t last = 0;
        int rc = 0;
        while ((rc = DB_stream_fetch_row(st.s, 0, values.data(), ind, nullptr, &row_id)) == 0) {
            const std::string l(label, label + ZES_wstrlen(label));
            SCOPED_TRACE(l);
            // The feature id is the label's country.
            const int32_t country = std::stoi(l.substr(1)) / 3 + 1;
            EXPECT_EQ(row_id, country);
            if (k.with_id) {
                EXPECT_EQ(id, country);
            }
            got.push_back(l);
            seen.insert(country);
            // The rows are ordered by object id, so one country's rows stand together and a change
            // of country marks its first row.
            const bool first = country != last;
            last = country;
            if (country == kLqNoShape) {
                // A NULL shape gives 1 on each of the country's rows. There is no feature to
                // share, so 3 does not occur.
                EXPECT_EQ(ind[shape_at], 1);
                continue;
            }
            EXPECT_EQ(ind[shape_at], first ? 2 : 3);
            // The slot holds the country's feature on every row of it.
            EXPECT_EQ(z.shape->fid, ULONG(country));
            // The slot itself must stay compressed, because the country's next row delivers no new
            // bytes. The test therefore uncompresses a copy, which needs the point count and the
            // entity besides the bytes.
            LqShape copy;
            const LONG size = ZES_get_compressed_buffer_size(z.shape);
            ASSERT_EQ(ZES_comp_feature_alloc_by_size(copy.shape, 0, size), 0);
            std::memcpy(copy.shape->comp, z.shape->comp, size_t(size));
            copy.shape->numofpts = z.shape->numofpts;
            copy.shape->entity = z.shape->entity;
            ASSERT_EQ(ZES_feature_uncompress(0, copy.shape, nullptr), 0);
            EXPECT_EQ(
                std::vector<ZE_INT64>(copy.shape->pts, copy.shape->pts + 2 * copy.shape->numofpts),
                c.points[size_t(country - 1)]);
        }
        EXPECT_EQ(rc, -4) << open.text();
        EXPECT_EQ(seen, want);
        // Three rows for each expected country: 30 without the filter, 6 with it. A feature turned
        // down after its first row alone would leave extra rows here.
        EXPECT_EQ(got.size(), 3 * want.size());
        DB_stream_close(st.s, 0, 1);
    }
    EXPECT_TRUE(db.exec("DROP TABLE IF EXISTS zel.lq_names"));
}

} // namespace

// The layer's table read in a state through its version filter: in state 1
// country 3 has country 6's shape and country 5 is deleted; the shape and
// the row id come under the table's alias.
TEST(Db2LayerQuery, AVersionedLayerTableGivesTheShapesOfTheStatesVersions) {
    LQ_DB(db, open, c);
    // State 1 descends from state 0, so its lineage has both. The adds table holds country 6's
    // shape and rank as object 3, made in state 1. The deletes table ends the state 0 rows of 3
    // and 5 in state 1. Object 3 thus has one visible row, the added one, and object 5 has none.
    ASSERT_TRUE(db.exec(
        "CREATE TABLE IF NOT EXISTS zel.state_lineages (lineage_name bigint NOT NULL, lineage_id "
        "bigint NOT NULL); DELETE FROM zel.state_lineages; INSERT INTO zel.state_lineages VALUES "
        "(0, 0), (0, 1); DROP TABLE IF EXISTS zel.a41; CREATE TABLE zel.a41 AS SELECT 3 AS "
        "objectid, rank, shape, 1::bigint AS zel_state_id FROM zel.lq_countries WHERE objectid = "
        "6; DROP TABLE IF EXISTS zel.d41; CREATE TABLE zel.d41 (zel_deletes_row_id integer, "
        "zel_state_id bigint, deleted_at bigint); INSERT INTO zel.d41 VALUES (3, 0, 1), (5, 0, 1); "
        "GRANT ALL ON ALL TABLES IN SCHEMA zel TO PUBLIC"));
    WCHAR* columns[] = {const_cast<WCHAR*>(u"OBJECTID"), const_cast<WCHAR*>(u"SHAPE")};
    _DB_StateSelectTable entry{};
    entry.table_name = const_cast<WCHAR*>(u"ZEL.LQ_COUNTRIES");
    // Ties the filter to the adds and deletes tables a41 and d41, and matches the id the
    // registration callback gives.
    entry.registration_id = 41;
    entry.row_id_column = const_cast<WCHAR*>(u"OBJECTID");
    entry.columns = columns;
    entry.column_count = 2;
    entry.alias = const_cast<WCHAR*>(u"V__41");
    _DB_StateSelect sel{};
    sel.select_type = DB_SELECT_STANDARD;
    sel.source_state_id = 1;
    sel.tables = &entry;
    sel.table_count = 1;
    sel.layer_table_index = 0;
    auto state = db2test::treeStateOf(1);
    WCHAR* lineage = nullptr;
    // The lineage text is allocated here and sel only points at it, so it has to outlive both uses
    // of sel below. It is freed at the end of the test.
    ASSERT_EQ(DB_state_lineage_string(open.conn, &state->info, nullptr, 0, &lineage, 0, 0, 6), 0);
    sel.source_lineage = lineage;
    // The row-id column is tried under its own name and as ZE_ROW_ID. Both must give the same
    // rows.
    for (const char16_t* first : {u"OBJECTID", u"ZE_ROW_ID"}) {
        SCOPED_TRACE(db2test::narrow(first));
        LqStream st(open.conn);
        // The clauses name the table, but in the versioned select it goes by its alias. The text
        // checks below show LQ_COUNTRIES.OBJECTID turned into V__41.OBJECTID in both clauses.
        ASSERT_EQ(db2test::shapelayer::queryLayer(st.s, u"ZEL.LQ_COUNTRIES", {first, u"SHAPE"},
                                                  u"LQ_COUNTRIES.OBJECTID <= 6",
                                                  u" ORDER BY LQ_COUNTRIES.OBJECTID", &sel),
                  0)
            << open.text();
        const DB_QueryStream* q = db_query_stream(st.s, 0);
        ASSERT_NE(q, nullptr);
        const std::string text = db2test::narrow(q->sql_text.text);
        // Only the reserved name is given back as a column alias. The column read is OBJECTID in
        // either case, and the shape keeps its own name after the conversion.
        EXPECT_NE(text.find(std::string("select ") +
                            (first[0] == u'Z' ? "V__41.OBJECTID ZE_ROW_ID" : "OBJECTID") +
                            ", DB2GSE.ZelPoints(V__41.SHAPE) SHAPE from "),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find(" where (V__41.OBJECTID <= 6) ORDER BY V__41.OBJECTID"),
                  std::string::npos)
            << text;
        int rc = 0;
        const std::vector<LqRow> rows = lqFetched(st.s, &rc);
        ASSERT_EQ(rc, 0) << open.text();
        std::vector<int32_t> ids;
        for (const LqRow& r : rows)
            ids.push_back(r.id);
        // Object 3 appears once, in its place, although its row comes from the adds table. Object
        // 5 is missing.
        EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 6}));
        for (const LqRow& r : rows) {
            SCOPED_TRACE(r.id);
            // Object 3 is compared with country 6's points, at index 5, the others with their own.
            const size_t source = size_t(r.id == 3 ? 6 : r.id) - 1;
            EXPECT_EQ(r.has_shape, r.id != kLqNoShape);
            if (r.has_shape) {
                EXPECT_EQ(r.points, c.points[source]);
            }
        }
    }
    // A search of the state: the envelope test inside the version filter.
    const double box[4] = {-10, 35, 30, 60};
    // The expected ids are worked out from the shapefile's boxes as the state sees them: object 5
    // is left out and object 3 is tested with country 6's box.
    std::set<int32_t> want;
    for (int32_t id = 1; id <= int32_t(c.polygons.size()); ++id) {
        if (id == 5)
            continue;
        const size_t source = size_t(id == 3 ? 6 : id) - 1;
        const double* b = c.polygons[source].box;
        if (id != kLqNoShape && b[0] <= box[2] && b[2] >= box[0] && b[1] <= box[3] &&
            b[3] >= box[1])
            want.insert(id);
    }
    LqStream st(open.conn);
    ASSERT_EQ(db2test::shapelayer::queryLayer(st.s, u"ZEL.LQ_COUNTRIES", {u"OBJECTID", u"SHAPE"},
                                              nullptr, nullptr, &sel),
              0)
        << open.text();
    ASSERT_EQ(lqEnvelopeSearch(st.s, box), 0) << open.text();
    int rc = 0;
    std::set<int32_t> got;
    for (const LqRow& r : lqFetched(st.s, &rc))
        got.insert(r.id);
    ASSERT_EQ(rc, 0) << open.text();
    EXPECT_EQ(got, want);
    // The envelope test must stand in the from text under both table aliases. With one of them
    // missing, rows from that side would not be held to the search box.
    const std::string text = db2test::narrow(db_query_stream(st.s, 0)->from_text.text);
    EXPECT_NE(text.find("AND DB2GSE.EnvelopesIntersect(a.SHAPE,"), std::string::npos) << text;
    EXPECT_NE(text.find("AND DB2GSE.EnvelopesIntersect(b.SHAPE,"), std::string::npos) << text;
    std::free(lineage);
}
