// Feature edits of layers kept in F<n> and S<n>, through the insert and
// update streams on the cluster: the census streets of a county and the
// Natural Earth countries loaded into layers of each feature-table kind, a
// row at a time and buffered. Every F<n> row reads back as its shape (the
// compressed points, or the shape's WKB), every S<n> row is a cell the grid
// functions give for the shape (no more, no fewer), the extent grows to the
// rows; a shape moved by an update replaces its feature row and grid rows,
// an emptied shape leaves none, a failing buffered row leaves the batches
// before it whole.

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "DbEditTestEnv.h"
#include "LayerTestEnv.h"
#include "ShapefileTestData.h"
#include "dbenvp_edit.h"
#include "dbfeat.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblayer_cache.h"
#include "dblayer_io.h"
#include "dblayer_io_user.h"
#include "dbparams.h"
#include "dbspix_io.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "dbupdate.h"
#include "shapegeom.h"
#include "sql_string.h"
#include "zellayer.h"
#include "zelrecdefs.h"
#include "zelschema.h"
#include "zelshape.h"

using namespace insttest;

namespace {

using shptest::readShapes;
using shptest::Shape;

// The layer's own fixture, or a file of the public data the tests read
// (ORU_SHARED_DATA, else the repository's tests/fixtures).
std::string dataFile(const char* rel) {
    if (std::string(rel).rfind("streets/", 0) == 0)
        return std::string(ZELORA_TEST_FIXTURES) + "/" + rel;
    return shptest::sharedData(rel);
}

// ---- Features as a stream receives them ----

// A compressed feature of the shape in the layer's reference, with what its
// F<n> row must hold.
struct Feature {
    ZE_SHAPE f = nullptr;
    std::string points_hex; // compressed points, or WKB
    bool joined = false;    // rings that meet: well-known binary cannot carry them
    double area = 0, len = 0;
    int64_t env[4] = {0, 0, 0, 0};
};

// What a feature carries besides its points: an annotation (its text, or
// none without a record) and CAD data (none when empty), compressed with
// the points as the layer's flags allow.
struct Extras {
    bool anno = false;
    std::u16string text;
    std::vector<unsigned char> cad;
};

void makeFeature(SG_COORDREF ref, const Shape& s, ULONG eflags, bool wkb, Feature* out,
                 const Extras& extras = {}) {
    SG_SHAPE sg = nullptr;
    ASSERT_EQ(SgShapeCreate(ref, &sg), 0);
    // Polygons as a loader takes them: rings as the file gives them (some
    // of the countries' rings meet).
    const int32_t n = int32_t(s.points.size()), p = int32_t(s.parts.size());
    ASSERT_EQ(s.type == 3
                  ? SgShapeGenerateLine(n, p, s.parts.data(), s.points.data(), nullptr, nullptr, sg)
                  : SgShapePolygonFromTrustedBinary(s.record.data(), int32_t(s.record.size()),
                                                    SG_BYTE_ORDER_LITTLE, sg),
              0);
    ASSERT_EQ(ZES_shape_create(ref, &out->f), 0);
    ASSERT_EQ(ZES_shape_from_sg(sg, out->f), 0);
    if (extras.anno) {
        ASSERT_EQ(ZES_anno_create(&out->f->anno), 0);
        ASSERT_LT(extras.text.size(), size_t(ZE_ANNO_TEXT_LEN));
        std::copy(extras.text.begin(), extras.text.end(), out->f->anno->text);
        out->f->anno->text[extras.text.size()] = 0;
    }
    if (!extras.cad.empty()) {
        ASSERT_EQ(ZES_cad_create(&out->f->cad), 0);
        ASSERT_EQ(ZES_cad_allocate_buffer(out->f->cad, LONG(extras.cad.size())), 0);
        std::memcpy(out->f->cad->data, extras.cad.data(), extras.cad.size());
        out->f->cad->length = LONG(extras.cad.size());
    }
    ASSERT_EQ(ZES_comp_feature_alloc(out->f, out->f->numofpts, LONG(eflags), 0), 0);
    ASSERT_EQ(ZES_feature_compress(out->f, LONG(eflags)), 0);
    out->joined = SgShapeHasJoinedRings(sg) == 1;
    if (wkb && !out->joined) {
        int32_t size = 0;
        ASSERT_EQ(SgShapeGetWkbSize(sg, &size), 0);
        std::vector<unsigned char> w(static_cast<size_t>(size));
        ASSERT_EQ(SgShapeToWkb(sg, size, &size, w.data()), 0);
        out->points_hex = hex(w.data(), size_t(size));
    } else {
        out->points_hex = hex(out->f->comp, size_t(ZES_get_compressed_buffer_size(out->f)));
    }
    // The stored area and length are the shape's own, in the layer's
    // coordinates.
    const int kind = out->f->entity & 0xff;
    out->area = 0;
    out->len = 0;
    if (kind == ZE_AREA_SHAPE) {
        ASSERT_EQ(SgShapeGetArea(sg, 0, &out->area), 0);
    }
    if (kind == ZE_AREA_SHAPE || kind == ZE_LINE_SHAPE || kind == ZE_SIMPLE_LINE_SHAPE) {
        ASSERT_EQ(SgShapeGetLength(sg, 0, &out->len), 0);
    }
    SgShapeFree(sg);
    std::memcpy(out->env, out->f->envelope, sizeof out->env);
}

struct Features {
    std::vector<Feature> list;
    // The features of the shapes in the layer's reference (their WKB kept
    // when wkb is set).
    void make(const _ZE_LayerRecord* layer, const std::vector<Shape>& shapes, bool wkb) {
        list.resize(shapes.size());
        for (size_t i = 0; i < shapes.size(); ++i)
            ASSERT_NO_FATAL_FAILURE(
                makeFeature(layer->coordref, shapes[i], layer->eflags, wkb, &list[i]));
    }
    ~Features() {
        for (Feature& f : list)
            ZES_shape_free(f.f);
    }
};

// ---- Plain reads as the cluster's superuser ----

std::vector<std::vector<std::string>> rowsOf(const std::string& sql) {
    settle();
    std::vector<std::vector<std::string>> out;
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    EXPECT_EQ(PQresultStatus(r), PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
    for (int i = 0; i < PQntuples(r); ++i) {
        std::vector<std::string> row;
        for (int k = 0; k < PQnfields(r); ++k)
            row.push_back(PQgetisnull(r, i, k) ? "<null>" : PQgetvalue(r, i, k));
        out.push_back(std::move(row));
    }
    PQclear(r);
    PQfinish(c);
    return out;
}

// ---- Feature ids handed out as the server's shared state does ----

std::map<LONG, int> g_next_fid;
int nextFid(void*, LONG layer_id, LONG count) {
    if (count != 1)
        return -83;
    return ++g_next_fid[layer_id];
}

// ---- The layer and its business table ----

struct FeatTestKind {
    const char* name;
    ULONG flag;
};
const FeatTestKind kFeatTestKinds[] = {
    {"LONG RAW", 0x1000000}, {"BLOB", 0x10000000}, {"WKB", 0x2000000}};
constexpr ULONG kEntities = 0x4 | 0x8 | 0x10 | 0x40000;

struct Data {
    const char* table; // upper case
    const char* file;
    const char* grid; // gsize1, gsize2, gsize3
};
const Data kStreets = {"STREETS", "streets/tl_2024_30059_addrfeat.shp", "0.004, 0.05, 0.5"};
const Data kCountries = {"COUNTRIES", "natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp",
                         "2, 20, 200"};

std::string lower(std::string s) {
    for (char& ch : s)
        ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}

// Layer n of the kind on ZEL.<table> (NAME, SHAPE), enabled as a layer
// table (the delete cascade trigger), reference 1 at a millionth of a
// degree; its record from the cache.
_ZE_LayerRecord* freshLayer(CatalogLayer& c, int n, const Data& d, ULONG kind,
                            const char* name_column = "name NVARCHAR2(40)") {
    const std::string t = lower(d.table);
    const std::string fn = "TABLE zel.f" + std::to_string(n),
                      sn = "TABLE zel.s" + std::to_string(n);
    const std::string bt = "TABLE zel." + t;
    // The layer's attribute index is named by the layer alone: another
    // test's layer n may have left it on a table of its own.
    const std::string ix = "INDEX zel.a" + std::to_string(n) + "_ix1";
    startWithout({bt.c_str(), fn.c_str(), sn.c_str(), ix.c_str()});
    raw("DELETE FROM zel.layers WHERE layer_id = " + std::to_string(n));
    db_remove_cached_layer(c.get(), n);
    EXPECT_EQ(as(c, ("CREATE TABLE " + t + " (" + name_column + ", shape INTEGER)").c_str()), 0);
    EXPECT_EQ(
        (layerRow(n, "ZEL", d.table, "SHAPE", long(kind | kEntities), 0, 0, "NULL", "NULL, NULL")),
        0);
    EXPECT_TRUE(raw(std::string("UPDATE zel.layers SET (gsize1, gsize2, gsize3) = (") + d.grid +
                    ") WHERE layer_id = " + std::to_string(n)));
    const std::u16string table = u"ZEL." + dbtest::W(d.table);
    EXPECT_EQ(DB_layer_create_tables(c.get(), n, table.c_str(), 0, 0, 0, nullptr), 0);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, n, &layer), 0);
    if (layer) {
        EXPECT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0);
    }
    db_transaction_commit(c.get());
    return layer;
}

// The catalogue: LAYERS and SPATIAL_REFERENCES, reference 1 at a millionth
// of a degree, feature ids from the test's counter.
void catalogue(CatalogLayer& c) {
    startWithout({"TABLE zel.streets", "TABLE zel.countries", "TABLE zel.f1", "TABLE zel.s1",
                  "TABLE zel.f2", "TABLE zel.s2", "TABLE zel.dbtune"});
    layerTables(c);
    ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"));
    g_next_fid.clear();
    c->server_link.layer_get_fid_range = reinterpret_cast<DB_ServerCallback>(&nextFid);
}

ZE_REGINFO registration(const char* table) {
    ZE_REGINFO r{};
    r.id = 7;
    r.flags = 0x4; // the table has a layer
    const std::u16string o = u"ZEL", t = dbtest::W(table);
    std::copy(o.begin(), o.end(), r.owner);
    std::copy(t.begin(), t.end(), r.table);
    return r;
}

// A stream of the layer's connection.
struct Stream {
    _DB_StreamRecord* s = nullptr;
    _DB_ConnectionRecord* conn;
    std::u16string user = u"ZEL";
    Stream(_DB_ConnectionRecord* c, int array_size) : conn(c) {
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = array_size;
        EXPECT_EQ(DB_stream_init(&s, conn, user.data(), label, spec), 0);
    }
    ~Stream() {
        if (s) {
            DB_stream_free(s);
            std::free(s);
        }
        db_free_SQLstring_pool(conn);
    }
};

// One business row (name, shape) as the server passes it.
struct Row {
    std::u16string name;
    int16_t ind[2] = {2, 2};
    void* values[2] = {nullptr, nullptr};
    Row(const std::string& n, ZE_SHAPE shape) : name(dbtest::W(n.c_str())) {
        values[0] = name.data();
        values[1] = shape;
        if (!shape)
            ind[1] = 1;
    }
};

// Sets up an insert of (NAME, SHAPE) into the table: 0 or the first failure.
int insertStream(_DB_StreamRecord* s, const Data& d, int buffered,
                 DB_FeatureAutoLock lock = nullptr) {
    const ZE_REGINFO reg = registration(d.table);
    const std::u16string table = u"ZEL." + dbtest::W(d.table);
    std::u16string n1 = u"NAME", n2 = u"SHAPE";
    WCHAR* names[2] = {n1.data(), n2.data()};
    int rc = DB_stream_init_insert_table(s, table.c_str(), &reg, 0, 2, names,
                                         reinterpret_cast<void*>(lock));
    if (rc != 0)
        return rc;
    const ZE_COLUMN_DEFW defs[2] = {edittest::columnDef("NAME", ZE_NSTRING_TYPE, 40),
                                    edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0)};
    return DB_stream_init_array_insert(s, 2, defs, buffered);
}

// The row name of shape i.
std::string nameOf(size_t i) {
    char b[24];
    std::snprintf(b, sizeof b, "r%05zu", i);
    return b;
}

// What the layer's tables hold equals the features of the names given
// (name -> index into features): each business row's feature row reads as
// its shape, its grid rows are exactly the cells of its envelope's level,
// and no other feature or grid row exists.
void expectLayerHolds(int n, const Data& d, const _ZE_LayerRecord* layer,
                      const std::vector<Feature>& features,
                      const std::map<std::string, size_t>& by) {
    const std::string t = lower(d.table), ns = std::to_string(n);
    const auto rows = rowsOf("SELECT b.name, f.fid, f.numofpts, f.entity, f.eminx, f.eminy, "
                             "f.emaxx, f.emaxy, f.area, f.len, encode(f.points, 'hex') FROM zel." +
                             t + " b JOIN zel.f" + ns + " f ON f.fid = b.shape ORDER BY b.name");
    ASSERT_EQ(rows.size(), by.size());
    EXPECT_EQ(one(("SELECT count(*) FROM zel.f" + ns).c_str()), std::to_string(by.size()));
    EXPECT_EQ(one(("SELECT count(*) FROM zel." + t + " WHERE shape IS NOT NULL").c_str()),
              std::to_string(by.size()));
    int64_t sizes[3] = {0, 0, 0};
    ASSERT_EQ(db_layer_grid_sizes(layer, sizes), 0);
    double fx = 0, fy = 0, u = 0;
    SgCoordRefGetXY(layer->coordref, &fx, &fy, &u);
    std::set<std::tuple<int64_t, int64_t, int64_t>> want;
    std::map<int64_t, const Feature*> of_fid;
    for (const auto& r : rows) {
        const auto it = by.find(r[0]);
        ASSERT_TRUE(it != by.end()) << r[0];
        const Feature& f = features[it->second];
        const int64_t fid = std::stoll(r[1]);
        of_fid[fid] = &f;
        EXPECT_EQ(r[2], std::to_string(f.f->numofpts)) << r[0];
        EXPECT_EQ(r[3], std::to_string(f.f->entity)) << r[0];
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(std::stod(r[4 + size_t(k)]), double(f.env[k]) / u + ((k % 2) ? fy : fx),
                        1e-9)
                << r[0] << " envelope " << k;
        EXPECT_NEAR(std::stod(r[8]), f.area, 1e-9 * std::max(1.0, f.area)) << r[0];
        EXPECT_NEAR(std::stod(r[9]), f.len, 1e-9 * std::max(1.0, f.len)) << r[0];
        EXPECT_EQ(r[10], f.points_hex) << r[0];
        int64_t range[4];
        ASSERT_EQ(S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], f.env[0], f.env[1],
                                           f.env[2], f.env[3], range),
                  0);
        for (int64_t gx = range[0]; gx <= range[2]; ++gx)
            for (int64_t gy = range[1]; gy <= range[3]; ++gy)
                want.insert({fid, gx, gy});
    }
    std::set<std::tuple<int64_t, int64_t, int64_t>> got;
    for (const auto& r :
         rowsOf("SELECT sp_fid, gx, gy, eminx, eminy, emaxx, emaxy FROM zel.s" + ns)) {
        const int64_t fid = std::stoll(r[0]);
        got.insert({fid, std::stoll(r[1]), std::stoll(r[2])});
        const auto it = of_fid.find(fid);
        ASSERT_TRUE(it != of_fid.end()) << "grid row of feature " << fid << " without its row";
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(std::stoll(r[3 + size_t(k)]), it->second->env[k]) << fid;
    }
    EXPECT_TRUE(got == want) << "grid rows " << got.size() << ", cells " << want.size();
}

// Loads the shapes through an insert stream (buffered or a row at a time),
// committing after each row as the server does: 0 or the first failure.
int load(CatalogLayer& c, _DB_StreamRecord* s, const std::vector<Feature>& features, int buffered) {
    for (size_t i = 0; i < features.size(); ++i) {
        Row row(nameOf(i), features[i].f);
        const int rc = DB_stream_execute_insert_table(s, row.ind, row.values, buffered, 0);
        if (rc != 0)
            return rc;
        if (DB_trans_auto_commit_control(c.get()) != 0)
            return -51;
    }
    return DB_stream_flush_buffered_inserts(s);
}

} // namespace

namespace dbfeat_test {

// The business tables and layer tables of these tests go when a test ends,
// however it ends (their index names are the layers'). Named, not file-local:
// the fixture below holds one.
struct DropsLayerTables {
    ~DropsLayerTables() {
        if (oratest::PgTestDb::get().ok)
            startWithout({"TABLE zel.streets", "TABLE zel.countries", "TABLE zel.f1",
                          "TABLE zel.s1", "TABLE zel.f2", "TABLE zel.s2"});
    }
};

} // namespace dbfeat_test

// The layer's connection with the catalogue; the tests' tables dropped at
// the end (after the connection has gone).
struct FeatureEdit : ::testing::Test {
    dbfeat_test::DropsLayerTables drops;
    CatalogLayer c;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(catalogue(c));
    }
};

TEST_F(FeatureEdit, StreetsAndCountriesLoadIntoEveryKindARowAtATimeAndBuffered) {
    struct Set {
        const Data* data;
        std::vector<Shape> shapes;
    };
    std::vector<Set> sets = {{&kStreets, readShapes(dataFile(kStreets.file))},
                             {&kCountries, readShapes(dataFile(kCountries.file))}};
    ASSERT_EQ(sets[0].shapes.size(), 666u);
    ASSERT_EQ(sets[1].shapes.size(), 177u);
    for (const FeatTestKind& kind : kFeatTestKinds)
        for (int buffered : {0, 1})
            for (size_t si = 0; si < sets.size(); ++si) {
                const Set& set = sets[si];
                SCOPED_TRACE(std::string(kind.name) + (buffered ? " buffered " : " single ") +
                             set.data->table);
                const int n = int(si) + 1;
                _ZE_LayerRecord* layer = freshLayer(c, n, *set.data, kind.flag);
                ASSERT_NE(layer, nullptr);
                Features features;
                features.list.resize(set.shapes.size());
                double ext[4] = {1e300, 1e300, -1e300, -1e300};
                for (size_t i = 0; i < set.shapes.size(); ++i) {
                    ASSERT_NO_FATAL_FAILURE(makeFeature(layer->coordref, set.shapes[i],
                                                        layer->eflags, kind.flag == 0x2000000,
                                                        &features.list[i]));
                }
                // Shapes whose rings meet have no well-known binary: a WKB
                // layer refuses them (checked below), the others load.
                const bool wkb = kind.flag == 0x2000000;
                std::vector<Feature> loaded;
                std::vector<const Feature*> refused;
                for (size_t i = 0; i < features.list.size(); ++i) {
                    if (wkb && features.list[i].joined) {
                        refused.push_back(&features.list[i]);
                        continue;
                    }
                    loaded.push_back(features.list[i]);
                    for (int k = 0; k < 2; ++k) {
                        ext[k] = std::min(ext[k], set.shapes[i].env[k]);
                        ext[k + 2] = std::max(ext[k + 2], set.shapes[i].env[k + 2]);
                    }
                }
                EXPECT_EQ(refused.empty(), !(wkb && si == 1)) << "the countries have such rings";
                std::map<std::string, size_t> byName;
                for (size_t i = 0; i < loaded.size(); ++i)
                    byName[nameOf(i)] = i;
                Stream s(c.get(), 100);
                ASSERT_EQ(insertStream(s.s, *set.data, buffered), 0);
                ASSERT_EQ(load(c, s.s, loaded, buffered), 0);
                db_transaction_commit(c.get());
                ASSERT_NO_FATAL_FAILURE(expectLayerHolds(n, *set.data, layer, loaded, byName));
                for (const Feature* f : refused) {
                    Row row("refused", f->f);
                    EXPECT_LT(DB_stream_execute_insert_table(s.s, row.ind, row.values, buffered, 0),
                              0);
                    DB_trans_updt_rollback(c.get());
                }
                ASSERT_EQ(DB_stream_flush_buffered_inserts(s.s), 0);
                if (!refused.empty()) {
                    ASSERT_NO_FATAL_FAILURE(expectLayerHolds(n, *set.data, layer, loaded, byName));
                }

                // The stream's extent is the shapes' envelope; the layer's
                // stored envelope grows to it.
                const double e[4] = {s.s->extent_minx, s.s->extent_miny, s.s->extent_maxx,
                                     s.s->extent_maxy};
                for (int k = 0; k < 4; ++k)
                    EXPECT_NEAR(e[k], ext[k], 1e-6) << k;
                _ZE_LayerRecord grown{};
                ASSERT_EQ(DB_layer_update_extent(s.s, &grown), 0);
                EXPECT_DOUBLE_EQ(grown.envelope.minx, std::min(1.0, e[0]));
                EXPECT_DOUBLE_EQ(grown.envelope.miny, std::min(2.0, e[1]));
                EXPECT_DOUBLE_EQ(grown.envelope.maxx, std::max(30.0, e[2]));
                EXPECT_DOUBLE_EQ(grown.envelope.maxy, std::max(40.0, e[3]));
            }
}

// On a layer with a sparse grid index an inserted feature (a row at a time
// or buffered, in engine binary or well-known binary) is filed under the
// cells its shape meets, exactly the rows a rebuild of the index gives
// (not those of the dense filing of the envelopes).
TEST_F(FeatureEdit, ASparseLayersInsertsFileTheCellsARebuildFiles) {
    const std::vector<Shape> shapes = readShapes(dataFile(kCountries.file));
    ASSERT_EQ(shapes.size(), 177u);
    const std::string rowsOfS2 = "SELECT sp_fid, gx, gy, eminx, eminy, emaxx, emaxy FROM zel.s2";
    auto gridRows = [&] {
        const auto rows = rowsOf(rowsOfS2);
        return std::set<std::vector<std::string>>(rows.begin(), rows.end());
    };
    for (const FeatTestKind& kind : {kFeatTestKinds[0], kFeatTestKinds[2]})
        for (int buffered : {0, 1}) {
            SCOPED_TRACE(std::string(kind.name) + (buffered ? " buffered" : " single"));
            ASSERT_NE(freshLayer(c, 2, kCountries, kind.flag), nullptr);
            ASSERT_TRUE(raw("UPDATE zel.layers SET layer_mask = 32 WHERE layer_id = 2"));
            db_remove_cached_layer(c.get(), 2);
            _ZE_LayerRecord* layer = nullptr;
            ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 2, &layer), 0);
            ASSERT_NE(layer->layer_flags & ZE_LAYER_SPARSE_GRID, 0u);
            Features features;
            ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, kind.flag == 0x2000000));
            std::vector<Feature> loaded;
            for (const Feature& f : features.list)
                if (kind.flag != 0x2000000 || !f.joined)
                    loaded.push_back(f);
            Stream s(c.get(), 100);
            ASSERT_EQ(insertStream(s.s, kCountries, buffered), 0);
            ASSERT_EQ(load(c, s.s, loaded, buffered), 0);
            db_transaction_commit(c.get());
            const std::set<std::vector<std::string>> filed = gridRows();
            // The dense filing of the same features.
            int64_t sizes[3] = {0, 0, 0};
            ASSERT_EQ(db_layer_grid_sizes(layer, sizes), 0);
            size_t dense = 0;
            for (const Feature& f : loaded) {
                int64_t r[4];
                ASSERT_EQ(S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], f.env[0], f.env[1],
                                                   f.env[2], f.env[3], r),
                          0);
                dense += size_t((r[2] - r[0] + 1) * (r[3] - r[1] + 1));
            }
            EXPECT_NE(filed.size(), dense);
            ASSERT_EQ(DB_layer_generate_spix(c.get(), layer, 1), 0);
            EXPECT_TRUE(gridRows() == filed)
                << "rebuilt " << gridRows().size() << " rows, filed " << filed.size();
        }
}

TEST_F(FeatureEdit, AFailingBufferedRowLeavesTheBatchesBeforeItWholeAndNoStrayFeature) {
    const std::vector<Shape> shapes = readShapes(dataFile(kCountries.file));
    ASSERT_EQ(shapes.size(), 177u);
    _ZE_LayerRecord* layer =
        freshLayer(c, 2, kCountries, 0x10000000, "name NVARCHAR2(40) NOT NULL");
    ASSERT_NE(layer, nullptr);
    Features features;
    ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, false));

    // Batches of 50 rows; row 120 has no name, so the third batch (rows
    // 101-150) fails when it is written with row 150. The stream goes on.
    Stream s(c.get(), 50);
    ASSERT_EQ(insertStream(s.s, kCountries, 1), 0);
    std::map<std::string, size_t> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
        Row row(nameOf(i), features.list[i].f);
        if (i + 1 == 120)
            row.ind[0] = 1;
        int rc = DB_stream_execute_insert_table(s.s, row.ind, row.values, 1, 0);
        if (i + 1 == 150) {
            EXPECT_EQ(rc, -51);
            ZE_ERRORW xerr;
            DB_stream_get_xerr(s.s, &xerr);
            EXPECT_EQ(xerr.zel_error, -51);
            DB_trans_updt_rollback(c.get());
            continue;
        }
        ASSERT_EQ(rc, 0) << i + 1;
        ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0);
        if (i + 1 <= 100 || i + 1 > 150)
            kept[nameOf(i)] = i;
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(s.s), 0);
    db_transaction_commit(c.get());
    ASSERT_NO_FATAL_FAILURE(expectLayerHolds(2, kCountries, layer, features.list, kept));
}

namespace {

// The update streams' rows: (NAME, SHAPE, ID) by the row id, (SHAPE) by a
// where clause.
int updateRow(_DB_StreamRecord* s, const std::string& name, ZE_SHAPE shape, int32_t id) {
    Row row(name, shape);
    int16_t ind[3] = {row.ind[0], row.ind[1], 2};
    void* values[3] = {row.values[0], row.values[1], &id};
    return DB_stream_execute_update_row(s, ind, values, 1, u"ID", 0);
}

int updateWhere(_DB_StreamRecord* s, const ZE_REGINFO& reg, const char16_t* where, ZE_SHAPE shape) {
    std::u16string n = u"SHAPE";
    WCHAR* names[1] = {n.data()};
    const std::u16string w(where);
    auto* clause = static_cast<WCHAR*>(std::calloc(w.size() + 1, sizeof(WCHAR)));
    std::copy(w.begin(), w.end(), clause);
    int rc = DB_stream_init_update_table(s, &reg, u"ZEL.STREETS", 1, names, clause);
    const ZE_COLUMN_DEFW def = edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0);
    if (rc == 0)
        rc = DB_stream_init_update_buffer(s, 1, &def);
    int16_t ind[1] = {int16_t(shape ? 2 : 1)};
    void* values[1] = {shape};
    return rc != 0 ? rc : DB_stream_execute_update_table(s, ind, values, 0);
}

} // namespace

TEST_F(FeatureEdit, UpdatesMoveEmptyAndGiveShapesAndTheirGridRowsFollow) {
    std::vector<Shape> shapes = readShapes(dataFile(kStreets.file));
    ASSERT_GE(shapes.size(), 40u);
    shapes.resize(40);
    for (const FeatTestKind& kind : kFeatTestKinds) {
        SCOPED_TRACE(kind.name);
        _ZE_LayerRecord* layer =
            freshLayer(c, 1, kStreets, kind.flag, "id INTEGER, name NVARCHAR2(40)");
        ASSERT_NE(layer, nullptr);
        Features features;
        ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, kind.flag == 0x2000000));
        // Rows 1-30 with the first 30 streets; their ids from their names.
        std::vector<Feature> first(features.list.begin(), features.list.begin() + 30);
        {
            Stream s(c.get(), 100);
            ASSERT_EQ(insertStream(s.s, kStreets, 1), 0);
            ASSERT_EQ(load(c, s.s, first, 1), 0);
        }
        ASSERT_EQ(as(c, "UPDATE streets SET id = CAST(substr(name, 2) AS INTEGER) + 1"), 0);
        std::map<std::string, size_t> want;
        for (size_t i = 0; i < 30; ++i)
            want[nameOf(i)] = i;

        ZE_REGINFO reg = registration("STREETS");
        reg.flags |= 0x1; // rows are named by the row-id column ID
        const std::u16string rid = u"ID";
        std::copy(rid.begin(), rid.end(), reg.rowid_column);
        Stream s(c.get(), 100);
        std::u16string n1 = u"NAME", n2 = u"SHAPE", n3 = u"ID";
        WCHAR* names[3] = {n1.data(), n2.data(), n3.data()};
        const ZE_COLUMN_DEFW defs[3] = {edittest::columnDef("NAME", ZE_NSTRING_TYPE, 40),
                                        edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0),
                                        edittest::columnDef("ID", ZE_INT32_TYPE, 0)};
        ASSERT_EQ(DB_stream_init_set_row(s.s, &reg, -1, 3, names), 0);
        ASSERT_EQ(DB_stream_init_update_buffer(s.s, 3, defs), 0);
        const std::string fid3 = one("SELECT shape FROM zel.streets WHERE id = 3");

        // Row 3 moves to street 35's shape: same feature id, new row and cells.
        ASSERT_EQ(updateRow(s.s, nameOf(2), features.list[35].f, 3), 0);
        want[nameOf(2)] = 35;
        // Row 7 is emptied: its feature and cells go.
        ASSERT_EQ(updateRow(s.s, nameOf(6), nullptr, 7), 0);
        want.erase(nameOf(6));
        // A row id that names no row changes nothing.
        EXPECT_EQ(updateRow(s.s, "none", features.list[36].f, 99), DB_NO_ROWS_UPDATED);
        db_transaction_commit(c.get());
        EXPECT_EQ(one("SELECT shape FROM zel.streets WHERE id = 3"), fid3);
        EXPECT_EQ(one("SELECT coalesce(shape::text, '-') FROM zel.streets WHERE id = 7"), "-");
        ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, want));

        // Row 7 gets a shape again: a new feature id, its row and cells.
        ASSERT_EQ(updateRow(s.s, nameOf(6), features.list[37].f, 7), 0);
        want[nameOf(6)] = 37;
        db_transaction_commit(c.get());
        EXPECT_EQ(one("SELECT shape > 30 FROM zel.streets WHERE id = 7"), "t");
        ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, want));
        // The stream's extent covers the shapes it wrote.
        for (int i : {35, 37}) {
            EXPECT_LE(s.s->extent_minx, shapes[size_t(i)].env[0] + 1e-6);
            EXPECT_GE(s.s->extent_maxx, shapes[size_t(i)].env[2] - 1e-6);
            EXPECT_LE(s.s->extent_miny, shapes[size_t(i)].env[1] + 1e-6);
            EXPECT_GE(s.s->extent_maxy, shapes[size_t(i)].env[3] - 1e-6);
        }

        // By a where clause: rows 5 and 6 take street 38's shape, and rows
        // 10 and 11 after their shapes were emptied (new ids, named by ID).
        ASSERT_EQ(updateWhere(s.s, reg, u"ID IN (10, 11)", nullptr), 0);
        ASSERT_EQ(updateWhere(s.s, reg, u"ID IN (5, 6, 10, 11)", features.list[38].f), 0);
        EXPECT_EQ(updateWhere(s.s, reg, u"ID > 1000", features.list[38].f), DB_NO_ROWS_UPDATED);
        db_transaction_commit(c.get());
        for (size_t i : {4, 5, 9, 10})
            want[nameOf(i)] = 38;
        ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, want));

        // By a where clause with a parameter: each execution's value names
        // the row that takes street 39's shape.
        {
            ZES_PARAM_DESC desc{ZE_INT32_TYPE, 4};
            LONG value = 0;
            SHORT value_ind = 2;
            ZES_PARAM_VALUE param{&value, nullptr, &value_ind, 0};
            Stream p(c.get(), 100);
            ASSERT_EQ(DB_stream_set_parameter_info(p.s, 1, &desc, &param), 1);
            std::u16string n = u"SHAPE";
            WCHAR* shape_name[1] = {n.data()};
            const std::u16string w = u"ID = ?";
            auto* clause = static_cast<WCHAR*>(std::calloc(w.size() + 1, sizeof(WCHAR)));
            std::copy(w.begin(), w.end(), clause);
            ASSERT_EQ(DB_stream_init_update_table(p.s, &reg, u"ZEL.STREETS", 1, shape_name, clause),
                      0);
            const ZE_COLUMN_DEFW def = edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0);
            ASSERT_EQ(DB_stream_init_update_buffer(p.s, 1, &def), 0);
            int16_t ind[1] = {2};
            void* values[1] = {features.list[39].f};
            for (LONG id : {2, 9}) {
                value = id;
                ASSERT_EQ(DB_stream_execute_update_table(p.s, ind, values, 0), 0) << id;
                want[nameOf(size_t(id - 1))] = 39;
            }
            value = 1000;
            EXPECT_EQ(DB_stream_execute_update_table(p.s, ind, values, 0), DB_NO_ROWS_UPDATED);
            db_transaction_commit(c.get());
            ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, want));
        }
    }
}

TEST_F(FeatureEdit, EnvelopesOfEditedRowsCoverTheOldAndNewShapes) {
    std::vector<Shape> shapes = readShapes(dataFile(kStreets.file));
    shapes.resize(12);
    _ZE_LayerRecord* layer =
        freshLayer(c, 1, kStreets, 0x1000000, "id INTEGER, name NVARCHAR2(40)");
    ASSERT_NE(layer, nullptr);
    Features features;
    ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, false));
    std::vector<Feature> first(features.list.begin(), features.list.begin() + 10);
    const ZE_SHAPE fresh = features.list[11].f;
    auto union_of = [&](std::initializer_list<size_t> ids) {
        std::array<int64_t, 4> u = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (size_t i : ids) {
            const int64_t* e = features.list[i].env;
            u = {std::min(u[0], e[0]), std::min(u[1], e[1]), std::max(u[2], e[2]),
                 std::max(u[3], e[3])};
        }
        return u;
    };
    // Corners read back from the feature table round outwards by a unit at most.
    auto expectCovers = [](const int64_t* got, const std::array<int64_t, 4>& want) {
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(double(got[k]), double(want[size_t(k)]), 1.0) << k;
    };

    Stream ins(c.get(), 100);
    ASSERT_EQ(insertStream(ins.s, kStreets, 0), 0);
    ASSERT_EQ(load(c, ins.s, first, 0), 0);
    ASSERT_EQ(as(c, "UPDATE streets SET id = CAST(substr(name, 2) AS INTEGER) + 1"), 0);
    int64_t env[4] = {0, 0, 0, 0};
    int32_t layer_id = 0;
    // An inserted row: its new shape; a NULL shape: nothing.
    Row row("x", fresh);
    ASSERT_EQ(DB_envelope_get_insert(ins.s, row.ind, row.values, env, &layer_id), 0);
    EXPECT_EQ(layer_id, 1);
    expectCovers(env, union_of({11}));
    Row nullRow("y", nullptr);
    layer_id = 0;
    ASSERT_EQ(DB_envelope_get_insert(ins.s, nullRow.ind, nullRow.values, env, &layer_id), 0);
    EXPECT_EQ(layer_id, 0);

    // An update by a where clause: the old shapes of its rows and the new one.
    ZE_REGINFO reg = registration("STREETS");
    reg.flags |= 0x1;
    const std::u16string rid = u"ID";
    std::copy(rid.begin(), rid.end(), reg.rowid_column);
    struct Case {
        const char16_t* where;
        bool with_shape;
        std::vector<size_t> covers; // empty: no output
    };
    const Case cases[] = {{u"ID IN (5, 6)", true, {4, 5, 11}},
                          {u"ID IN (5, 6)", false, {4, 5}},
                          {u"ID > 1000", true, {11}},
                          {u"ID > 1000", false, {}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.where, k.where + std::char_traits<char16_t>::length(k.where)) +
                     (k.with_shape ? " with a shape" : " emptied"));
        Stream up(c.get(), 100);
        std::u16string n = u"SHAPE";
        WCHAR* names[1] = {n.data()};
        const std::u16string w(k.where);
        auto* clause = static_cast<WCHAR*>(std::calloc(w.size() + 1, sizeof(WCHAR)));
        std::copy(w.begin(), w.end(), clause);
        ASSERT_EQ(DB_stream_init_update_table(up.s, &reg, u"ZEL.STREETS", 1, names, clause), 0);
        const ZE_COLUMN_DEFW def = edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0);
        ASSERT_EQ(DB_stream_init_update_buffer(up.s, 1, &def), 0);
        int16_t ind[1] = {int16_t(k.with_shape ? 2 : 1)};
        void* values[1] = {k.with_shape ? fresh : nullptr};
        layer_id = 0;
        ASSERT_EQ(DB_envelope_get_update(up.s, ind, values, env, &layer_id), 0);
        EXPECT_EQ(layer_id, k.covers.empty() ? 0 : 1);
        if (!k.covers.empty()) {
            std::array<int64_t, 4> want = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
            for (size_t i : k.covers) {
                const auto one = union_of({i});
                want = {std::min(want[0], one[0]), std::min(want[1], one[1]),
                        std::max(want[2], one[2]), std::max(want[3], one[3])};
            }
            expectCovers(env, want);
        }
    }

    // One row by its row id, then readjusted by the new shape.
    {
        Stream up(c.get(), 100);
        std::u16string n1 = u"SHAPE", n2 = u"ID";
        WCHAR* names[2] = {n1.data(), n2.data()};
        ASSERT_EQ(DB_stream_init_set_row(up.s, &reg, -1, 2, names), 0);
        const ZE_COLUMN_DEFW defs[2] = {edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0),
                                        edittest::columnDef("ID", ZE_INT32_TYPE, 0)};
        ASSERT_EQ(DB_stream_init_update_buffer(up.s, 2, defs), 0);
        int32_t id = 3;
        int16_t ind[2] = {2, 2};
        void* values[2] = {fresh, &id};
        double old[4];
        layer_id = 0;
        ASSERT_EQ(DB_envelope_get_rows_update(up.s, ind, old, 0, &id, u"ID", &layer_id, values), 0);
        EXPECT_EQ(layer_id, 1);
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(old[k], shapes[2].env[k], 1e-6) << k;
        ASSERT_EQ(DB_envelope_readjust(up.s, ind, values, old, env), 0);
        expectCovers(env, union_of({2, 11}));
        // A row id with no row: the new shape alone.
        id = 77;
        ASSERT_EQ(DB_envelope_get_rows_update(up.s, ind, old, 0, &id, u"ID", &layer_id, values), 0);
        ASSERT_EQ(DB_envelope_readjust(up.s, ind, values, old, env), 0);
        expectCovers(env, union_of({11}));
        EXPECT_EQ(
            DB_envelope_get_rows_update(up.s, ind, old, 0, &id, u"ID; DROP", &layer_id, values),
            -322);
    }

    // A row about to be deleted: its shape; a row id with no row: -22.
    layer_id = 0;
    ASSERT_EQ(DB_envelope_get_delete_by_id(ins.s, &reg, 4, env, &layer_id), 0);
    EXPECT_EQ(layer_id, 1);
    expectCovers(env, union_of({3}));
    EXPECT_EQ(DB_envelope_get_delete_by_id(ins.s, &reg, 4000, env, &layer_id), -22);

    // The rows of a list of row ids: their shapes together, over as many
    // statements as the list needs; ids of no row add nothing, and a list
    // of none leaves the envelope empty.
    std::vector<int32_t> many = {2, 4, 9};
    for (int32_t i = 1000; i < 1400; ++i)
        many.push_back(i);
    many.push_back(6);
    ASSERT_EQ(DB_envelope_get_id_list(ins.s, &reg, layer, many.data(), int32_t(many.size()), env),
              0);
    expectCovers(env, union_of({1, 3, 5, 8}));
    const int32_t none[] = {4000};
    ASSERT_EQ(DB_envelope_get_id_list(ins.s, &reg, layer, none, 1, env), 0);
    EXPECT_EQ(std::vector<int64_t>(env, env + 4),
              (std::vector<int64_t>{INT64_MAX, INT64_MAX, 0, 0}));
    // A table whose rows are named by their shapes' feature ids.
    ZE_REGINFO byShape = registration("STREETS");
    byShape.flags = 0x4;
    const int32_t fids[] = {int32_t(std::stol(one("SELECT shape FROM zel.streets WHERE id = 8"))),
                            int32_t(std::stol(one("SELECT shape FROM zel.streets WHERE id = 3")))};
    ASSERT_EQ(DB_envelope_get_id_list(ins.s, &byShape, layer, fids, 2, env), 0);
    expectCovers(env, union_of({2, 7}));
    // A delete stream's rows are not known before it runs: nothing written.
    env[0] = 17;
    layer_id = 5;
    EXPECT_EQ(DB_envelope_get_delete(ins.s, &reg, env, &layer_id), 0);
    EXPECT_EQ(env[0], 17);
    EXPECT_EQ(layer_id, 5);
}

TEST_F(FeatureEdit, NullShapesLayersWithoutGridRowsAndTheRowLimit) {
    std::vector<Shape> shapes = readShapes(dataFile(kCountries.file));
    shapes.resize(20);
    struct Case {
        const char* name;
        ULONG extra;    // layer flags
        bool grid_rows; // S<n> keeps rows
    };
    const Case cases[] = {{"indexed", 0, true},
                          {"load-only", DB_LAYER_LOAD_ONLY, false},
                          {"no spatial index", 0x40000000, false}};
    for (const Case& k : cases)
        for (int buffered : {0, 1}) {
            SCOPED_TRACE(std::string(k.name) + (buffered ? " buffered" : " single"));
            _ZE_LayerRecord* layer = freshLayer(c, 2, kCountries, 0x1000000 | k.extra);
            ASSERT_NE(layer, nullptr);
            Features features;
            ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, false));
            g_next_fid.clear();
            Stream s(c.get(), 100);
            ASSERT_EQ(insertStream(s.s, kCountries, buffered), 0);
            // Every third row has no shape: no feature, no id drawn.
            std::map<std::string, size_t> want;
            for (size_t i = 0; i < shapes.size(); ++i) {
                Row row(nameOf(i), i % 3 == 0 ? nullptr : features.list[i].f);
                ASSERT_EQ(DB_stream_execute_insert_table(s.s, row.ind, row.values, buffered, 0), 0);
                if (i % 3 != 0)
                    want[nameOf(i)] = i;
            }
            ASSERT_EQ(DB_stream_flush_buffered_inserts(s.s), 0);
            db_transaction_commit(c.get());
            EXPECT_EQ(g_next_fid[2], int(want.size()));
            EXPECT_EQ(one("SELECT count(*) FROM zel.countries WHERE shape IS NULL"), "7");
            if (k.grid_rows) {
                ASSERT_NO_FATAL_FAILURE(
                    expectLayerHolds(2, kCountries, layer, features.list, want));
            } else {
                EXPECT_EQ(one("SELECT count(*) FROM zel.f2"), std::to_string(want.size()));
                EXPECT_EQ(one("SELECT count(*) FROM zel.s2"), "0");
            }
            // The extent grows either way.
            EXPECT_LT(s.s->extent_minx, s.s->extent_maxx);

            // A shape over the connection's row limit is refused; the rows
            // before it stay as they were written.
            if (!k.grid_rows)
                continue;
            const int32_t limit = c->max_grids_per_feature;
            c->max_grids_per_feature = 1;
            size_t wide = 0;
            int64_t sizes[3];
            ASSERT_EQ(db_layer_grid_sizes(layer, sizes), 0);
            for (size_t i = 1; i < shapes.size() && wide == 0; ++i) {
                int64_t r[4];
                const int64_t* e = features.list[i].env;
                S_compute_feat_grid_envp(sizes[0], sizes[1], sizes[2], e[0], e[1], e[2], e[3], r);
                if ((r[2] - r[0] + 1) * (r[3] - r[1] + 1) > 1)
                    wide = i;
            }
            ASSERT_GT(wide, 0u);
            Row row("wide", features.list[wide].f);
            int rc = DB_stream_execute_insert_table(s.s, row.ind, row.values, buffered, 0);
            if (rc == 0)
                rc = DB_stream_flush_buffered_inserts(s.s);
            EXPECT_EQ(rc, DB_GRID_TOO_SMALL);
            DB_trans_updt_rollback(c.get());
            c->max_grids_per_feature = limit;
            ASSERT_NO_FATAL_FAILURE(expectLayerHolds(2, kCountries, layer, features.list, want));
        }
    // Without the server's feature-id callback a shape cannot be given an id.
    _ZE_LayerRecord* layer = freshLayer(c, 2, kCountries, 0x1000000);
    ASSERT_NE(layer, nullptr);
    Features features;
    features.list.resize(1);
    ASSERT_NO_FATAL_FAILURE(
        makeFeature(layer->coordref, shapes[1], layer->eflags, false, &features.list[0]));
    c->server_link.layer_get_fid_range = nullptr;
    for (int buffered : {0, 1}) {
        Stream s(c.get(), 100);
        ASSERT_EQ(insertStream(s.s, kCountries, buffered), 0);
        Row row("r", features.list[0].f);
        EXPECT_EQ(DB_stream_execute_insert_table(s.s, row.ind, row.values, buffered, 0), -1);
        EXPECT_EQ(DB_stream_flush_buffered_inserts(s.s), 0);
    }
    db_transaction_commit(c.get());
    EXPECT_EQ(one("SELECT count(*) FROM zel.countries"), "0");
}

namespace {

// The server's area locks as a test sees them: each call, and the batch
// whose lock is refused (0: none).
struct LockCall {
    LONG layer;
    DB_LockEnvelope area;
    int mode;
};
std::vector<LockCall> g_locks;
int g_refuse_lock = 0;
int recordLock(void*, LONG layer, DB_LockEnvelope area, int mode) {
    g_locks.push_back({layer, area, mode});
    const int taken = int(std::count_if(g_locks.begin(), g_locks.end(),
                                        [](const LockCall& l) { return l.mode == 1; }));
    return mode == 1 && taken == g_refuse_lock ? -21 : 0;
}

} // namespace

TEST_F(FeatureEdit, EachBatchIsWrittenUnderTheLockOfItsAreaAndARefusedLockWritesNothing) {
    std::vector<Shape> shapes = readShapes(dataFile(kCountries.file));
    shapes.resize(25);
    _ZE_LayerRecord* layer = freshLayer(c, 2, kCountries, 0x1000000);
    ASSERT_NE(layer, nullptr);
    Features features;
    ASSERT_NO_FATAL_FAILURE(features.make(layer, shapes, false));
    // Batches of 10: rows 1-10, 11-20 (refused), 21-25.
    g_locks.clear();
    g_refuse_lock = 2;
    Stream s(c.get(), 10);
    ASSERT_EQ(insertStream(s.s, kCountries, 1, &recordLock), 0);
    std::map<std::string, size_t> kept;
    for (size_t i = 0; i < shapes.size(); ++i) {
        Row row(nameOf(i), features.list[i].f);
        const int rc = DB_stream_execute_insert_table(s.s, row.ind, row.values, 1, 0);
        if (i + 1 == 20) {
            EXPECT_EQ(rc, -21);
            DB_trans_updt_rollback(c.get());
            continue;
        }
        ASSERT_EQ(rc, 0) << i + 1;
        ASSERT_EQ(DB_trans_auto_commit_control(c.get()), 0);
        if (i + 1 <= 10 || i + 1 > 20)
            kept[nameOf(i)] = i;
    }
    ASSERT_EQ(DB_stream_flush_buffered_inserts(s.s), 0);
    db_transaction_commit(c.get());
    ASSERT_NO_FATAL_FAILURE(expectLayerHolds(2, kCountries, layer, features.list, kept));
    // Taken and given back for batches 1 and 3, refused for batch 2; each
    // lock covers exactly its batch's shapes.
    ASSERT_EQ(g_locks.size(), 5u);
    const int modes[5] = {1, 0, 1, 1, 0};
    const size_t first[5] = {0, 0, 10, 20, 20};
    for (size_t k = 0; k < g_locks.size(); ++k) {
        EXPECT_EQ(g_locks[k].layer, 2);
        EXPECT_EQ(g_locks[k].mode, modes[k]) << k;
        int64_t want[4] = {INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
        for (size_t i = first[k]; i < std::min(first[k] + 10, shapes.size()); ++i)
            for (int e = 0; e < 2; ++e) {
                want[e] = std::min(want[e], features.list[i].env[e]);
                want[e + 2] = std::max(want[e + 2], features.list[i].env[e + 2]);
            }
        EXPECT_EQ(g_locks[k].area.minx, want[0]) << k;
        EXPECT_EQ(g_locks[k].area.miny, want[1]) << k;
        EXPECT_EQ(g_locks[k].area.maxx, want[2]) << k;
        EXPECT_EQ(g_locks[k].area.maxy, want[3]) << k;
    }
    db_set_auto_lock_func(nullptr);
}

namespace {

// UTF-8 of a UTF-16 text (as PostgreSQL hands texts back).
std::string utf8(const std::u16string& w) {
    std::string out;
    for (size_t i = 0; i < w.size(); ++i) {
        uint32_t c = w[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size())
            c = 0x10000 + ((c - 0xD800) << 10) + (w[++i] - 0xDC00);
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 63));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 63));
            out += char(0x80 | ((c >> 6) & 63));
            out += char(0x80 | (c & 63));
        }
    }
    return out;
}

// The update-row stream of ZEL.STREETS (NAME, SHAPE, ID), rows named by ID.
struct RowUpdates {
    ZE_REGINFO reg;
    Stream s;
    explicit RowUpdates(_DB_ConnectionRecord* c) : reg(registration("STREETS")), s(c, 100) {
        reg.flags |= 0x1;
        const std::u16string rid = u"ID";
        std::copy(rid.begin(), rid.end(), reg.rowid_column);
        std::u16string n1 = u"NAME", n2 = u"SHAPE", n3 = u"ID";
        WCHAR* names[3] = {n1.data(), n2.data(), n3.data()};
        const ZE_COLUMN_DEFW defs[3] = {edittest::columnDef("NAME", ZE_NSTRING_TYPE, 40),
                                        edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0),
                                        edittest::columnDef("ID", ZE_INT32_TYPE, 0)};
        EXPECT_EQ(DB_stream_init_set_row(s.s, &reg, -1, 3, names), 0);
        EXPECT_EQ(DB_stream_init_update_buffer(s.s, 3, defs), 0);
    }
};

} // namespace

// On an annotation layer each feature's annotation text lands in its F<n>
// row's anno_text beside its points, whether written a row at a time or
// buffered, by the update of a row's shape and by the one-row insert of a
// row that had none: none, empty, short after long, the longest the
// column takes, texts beyond Latin.
TEST_F(FeatureEdit, AnnotationTextsLandInTheirFeatureRows) {
    std::vector<Shape> shapes = readShapes(dataFile(kStreets.file));
    shapes.resize(24);
    std::u16string longest(ZE_ANNO_TEXT_LEN - 1, u'a');
    for (size_t k = 0; k < longest.size(); ++k)
        longest[k] = char16_t(u'A' + k % 26);
    const Extras texts[] = {{false, u"", {}},
                            {true, u"", {}},
                            {true, longest, {}},
                            {true, u"B", {}},
                            {true,
                             u"Z\u00fcrich \u2013 \u0395\u03bb\u03bb\u03ac\u03b4\u03b1 "
                             u"\u65e5\u672c \U0001F30D",
                             {}},
                            {true, u"Main St", {}}};
    constexpr size_t kTexts = sizeof texts / sizeof texts[0];
    auto want = [&](size_t k) {
        return texts[k].anno && !texts[k].text.empty() ? utf8(texts[k].text) : "<null>";
    };
    for (const FeatTestKind& kind : kFeatTestKinds)
        for (int buffered : {0, 1}) {
            SCOPED_TRACE(std::string(kind.name) + (buffered ? " buffered" : " single"));
            const bool wkb = kind.flag == 0x2000000;
            _ZE_LayerRecord* layer = freshLayer(c, 1, kStreets, kind.flag | DB_LAYER_ANNOTATION,
                                                "id INTEGER, name NVARCHAR2(40)");
            ASSERT_NE(layer, nullptr);
            Features features;
            features.list.resize(shapes.size());
            for (size_t i = 0; i < shapes.size(); ++i)
                ASSERT_NO_FATAL_FAILURE(makeFeature(layer->coordref, shapes[i], layer->eflags, wkb,
                                                    &features.list[i], texts[i % kTexts]));
            std::vector<Feature> first(features.list.begin(), features.list.begin() + 20);
            {
                Stream s(c.get(), 8); // batches of 8: texts of every length follow each other
                ASSERT_EQ(insertStream(s.s, kStreets, buffered), 0);
                ASSERT_EQ(load(c, s.s, first, buffered), 0);
            }
            db_transaction_commit(c.get());
            std::map<std::string, size_t> by;
            for (size_t i = 0; i < first.size(); ++i)
                by[nameOf(i)] = i;
            ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, by));
            auto stored = [&] {
                return rowsOf("SELECT b.name, f.anno_text FROM zel.streets b JOIN zel.f1 f ON "
                              "f.fid = b.shape ORDER BY b.name");
            };
            auto rows = stored();
            ASSERT_EQ(rows.size(), first.size());
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i][1], want(i % kTexts)) << rows[i][0];

            // Row 3 takes street 22's shape and text; row 7 is emptied, then
            // given street 23's (a new feature through the one-row insert).
            ASSERT_EQ(as(c, "UPDATE streets SET id = CAST(substr(name, 2) AS INTEGER) + 1"), 0);
            RowUpdates u(c.get());
            ASSERT_EQ(updateRow(u.s.s, nameOf(2), features.list[22].f, 3), 0);
            ASSERT_EQ(updateRow(u.s.s, nameOf(6), nullptr, 7), 0);
            ASSERT_EQ(updateRow(u.s.s, nameOf(6), features.list[23].f, 7), 0);
            db_transaction_commit(c.get());
            by[nameOf(2)] = 22;
            by[nameOf(6)] = 23;
            ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, features.list, by));
            rows = stored();
            ASSERT_EQ(rows.size(), first.size());
            for (size_t i = 0; i < rows.size(); ++i)
                EXPECT_EQ(rows[i][1], want(by[rows[i][0]] % kTexts)) << rows[i][0];
        }
}

// CAD data cannot go into well-known binary: on a layer that allows CAD a
// feature carrying it is refused (-400) by the insert a row at a time, the
// buffered insert, the update of a row's shape and the one-row insert,
// and nothing of it is written; the same layer takes features without CAD.
// The layers that keep the compressed points keep the CAD data with them.
TEST_F(FeatureEdit, CadDataIsRefusedByWellKnownBinaryAndKeptByTheOtherKinds) {
    std::vector<Shape> shapes = readShapes(dataFile(kStreets.file));
    shapes.resize(12);
    const Extras cad = {false, u"", {0x01, 0x02, 0x00, 0xff, 0x7f, 0x10}};
    for (const FeatTestKind& kind : kFeatTestKinds) {
        SCOPED_TRACE(kind.name);
        const bool wkb = kind.flag == 0x2000000;
        _ZE_LayerRecord* layer =
            freshLayer(c, 1, kStreets, kind.flag | ZE_EFLAG_CAD, "id INTEGER, name NVARCHAR2(40)");
        ASSERT_NE(layer, nullptr);
        Features plain, carrying;
        plain.list.resize(shapes.size());
        carrying.list.resize(shapes.size());
        for (size_t i = 0; i < shapes.size(); ++i) {
            ASSERT_NO_FATAL_FAILURE(
                makeFeature(layer->coordref, shapes[i], layer->eflags, wkb, &plain.list[i]));
            ASSERT_NO_FATAL_FAILURE(makeFeature(layer->coordref, shapes[i], layer->eflags, wkb,
                                                &carrying.list[i], cad));
            ASSERT_EQ(ZES_comp_feature_has_cad(carrying.list[i].f), 1);
        }
        // Rows 0-3 without CAD; rows 4-7 with it, a row at a time and
        // buffered.
        std::map<std::string, size_t> by;
        const std::vector<Feature>* source[2] = {&plain.list, &carrying.list};
        for (int buffered : {0, 1}) {
            Stream s(c.get(), 100);
            ASSERT_EQ(insertStream(s.s, kStreets, buffered), 0);
            for (size_t i = size_t(buffered) * 2; i < size_t(buffered) * 2 + 2; ++i)
                for (int with_cad : {0, 1}) {
                    const size_t row = i + size_t(with_cad) * 4;
                    Row r(nameOf(row), (*source[with_cad])[row].f);
                    int rc = DB_stream_execute_insert_table(s.s, r.ind, r.values, buffered, 0);
                    if (rc == 0)
                        rc = DB_stream_flush_buffered_inserts(s.s);
                    if (wkb && with_cad) {
                        EXPECT_EQ(rc, DB_FEAT_WKB_CANNOT_HOLD) << row;
                        DB_trans_updt_rollback(c.get());
                        continue;
                    }
                    ASSERT_EQ(rc, 0) << row;
                    db_transaction_commit(c.get()); // the refusal's rollback keeps it
                    by[nameOf(row)] = row;
                }
        }
        db_transaction_commit(c.get());
        // The CAD-carrying features' rows hold the buffer with the CAD data.
        std::vector<Feature> all;
        for (size_t i = 0; i < 8; ++i)
            all.push_back(i < 4 ? plain.list[i] : carrying.list[i]);
        ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, all, by));
        EXPECT_EQ(one("SELECT count(*) FROM zel.streets"), std::to_string(by.size()));

        // Updates: row 1 (a feature without CAD) is given CAD, row 2 is
        // emptied and then given a feature with CAD.
        ASSERT_EQ(as(c, "UPDATE streets SET id = CAST(substr(name, 2) AS INTEGER) + 1"), 0);
        RowUpdates u(c.get());
        int rc = updateRow(u.s.s, nameOf(0), carrying.list[8].f, 1);
        if (wkb) {
            EXPECT_EQ(rc, DB_FEAT_WKB_CANNOT_HOLD);
            DB_trans_updt_rollback(c.get());
        } else {
            EXPECT_EQ(rc, 0);
            by[nameOf(0)] = 8;
        }
        ASSERT_EQ(updateRow(u.s.s, nameOf(1), nullptr, 2), 0);
        by.erase(nameOf(1));
        db_transaction_commit(c.get());
        rc = updateRow(u.s.s, nameOf(1), carrying.list[9].f, 2);
        if (wkb) {
            EXPECT_EQ(rc, DB_FEAT_WKB_CANNOT_HOLD);
            DB_trans_updt_rollback(c.get());
        } else {
            EXPECT_EQ(rc, 0);
            by[nameOf(1)] = 9;
        }
        db_transaction_commit(c.get());
        all.push_back(carrying.list[8]);
        all.push_back(carrying.list[9]);
        ASSERT_NO_FATAL_FAILURE(expectLayerHolds(1, kStreets, layer, all, by));
        if (wkb) {
            EXPECT_EQ(one("SELECT coalesce(shape::text, '-') FROM zel.streets WHERE id = 2"), "-");
        }
    }
}
