// ST_GEOMETRY features on the cluster: the Natural Earth countries written
// into a layer's ST_GEOMETRY column through the stream's row objects (bound
// to ":st1"), their points written through the locators the insert hands
// back, and read again both ways a query defines them, the whole object and
// attribute by attribute, points cut by the fetch read through the row's
// locator: every fetched feature equals what went in, NULL shapes stay NULL,
// the stand-in's decoder of the stored points sees the areas the shape
// library computes, and an updated shape reads as its new value.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "DbEditTestEnv.h"
#include "LayerTestEnv.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "StInstallTestEnv.h"
#include "dbarray.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dbinstance_steps.h"
#include "dblayer_cache.h"
#include "dblayer_io_user.h"
#include "dboci.h"
#include "dbsetup_tables.h"
#include "dbstgeom_admin.h"
#include "dbstgeom_feat.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "shapegeom.h"
#include "sql_string.h"
#include "zellayer.h"
#include "zellayergrid.h"
#include "zelshape.h"

using namespace insttest;

namespace stgeomfeat_test {

constexpr ULONG kSt = 0x4000000;
constexpr ULONG kEntities = 0x4 | 0x8 | 0x10 | 0x40000;

struct Feature {
    ZE_SHAPE f = nullptr;
    std::string comp;
    double area = 0;
    Feature() = default;
    Feature(const Feature&) = delete;
    Feature(Feature&& o) noexcept : f(o.f), comp(std::move(o.comp)), area(o.area) { o.f = nullptr; }
    ~Feature() {
        if (f)
            ZES_shape_free(f);
    }
};

std::string compOf(ZE_SHAPE f) {
    return std::string(reinterpret_cast<const char*>(f->comp),
                       size_t(ZES_get_compressed_buffer_size(f)));
}

// A country as a loader takes it, compressed with the layer's flags; its
// area by the shape library.
Feature featureOf(SG_COORDREF ref, const shptest::Shape& s, ULONG eflags) {
    Feature out;
    SG_SHAPE sg = nullptr;
    EXPECT_EQ(SgShapeCreate(ref, &sg), 0);
    EXPECT_EQ(SgShapePolygonFromTrustedBinary(s.record.data(), int32_t(s.record.size()),
                                              SG_BYTE_ORDER_LITTLE, sg),
              0);
    out.area = SgsShapeArea(sg);
    EXPECT_EQ(ZES_shape_create(ref, &out.f), 0);
    EXPECT_EQ(ZES_shape_from_sg(sg, out.f), 0);
    EXPECT_EQ(ZES_comp_feature_alloc(out.f, out.f->numofpts, LONG(eflags), 0), 0);
    EXPECT_EQ(ZES_feature_compress(out.f, LONG(eflags)), 0);
    out.comp = compOf(out.f);
    SgShapeFree(sg);
    return out;
}

// Layer 4 on ZEL.ST_FEAT (ID, SHAPE ST_GEOMETRY); its record from the cache.
_ZE_LayerRecord* stLayer(CatalogLayer& c) {
    startWithout({"TABLE zel.st_feat"});
    raw("DELETE FROM zel.layers WHERE layer_id = 4");
    raw("DELETE FROM oracompat.st_spatial_references");
    raw("UPDATE zel.spatial_references SET auth_name = NULL, auth_srid = NULL");
    db_remove_cached_layer(c.get(), 4);
    EXPECT_EQ(as(c, "CREATE TABLE st_feat (id INTEGER, shape ORACOMPAT.ST_GEOMETRY)"), 0);
    EXPECT_EQ(
        (layerRow(4, "ZEL", "ST_FEAT", "SHAPE", long(kSt | kEntities), 0, 0, "NULL", "NULL, NULL")),
        0);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &layer), 0);
    return layer;
}

struct Stream {
    _DB_StreamRecord* s = nullptr;
    _DB_ConnectionRecord* conn;
    std::u16string user = u"ZEL";
    Stream(_DB_ConnectionRecord* c, _ZE_LayerRecord* layer, int rows) : conn(c) {
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = rows;
        EXPECT_EQ(DB_stream_init(&s, conn, user.data(), label, spec), 0);
        if (s)
            s->layer = layer;
    }
    ~Stream() {
        if (s) {
            DB_stream_free(s);
            std::free(s);
        }
        db_free_SQLstring_pool(conn);
    }
};

struct Sda {
    DB_SDA_DEF d;
    explicit Sda(_DB_ConnectionRecord* c) { db_sda_init(c, &d); }
    ~Sda() { db_sda_free(&d); }
};

// Writes the features (null: a NULL shape) with ids 0.. in batches of the
// stream's rows, as the buffered insert does: each row filled and its
// points buffered, the batch executed, the points written through the
// returned locators. 0 or the first failure.
int store(_DB_StreamRecord* s, const std::vector<ZE_SHAPE>& shapes,
          const std::u16string& table = u"ZEL.ST_FEAT", const std::u16string& name = u"ST_FEAT",
          const std::u16string& id = u"ID") {
    Sda sda(s->conn);
    sda.d.nbnd_cols = 3;
    const std::u16string shapeName = table + u".SHAPE";
    const WCHAR* names[] = {id.c_str(), shapeName.c_str()};
    db_stgeom_set_insert_info(s, names, 2);
    if (!s->stgeom || s->stgeom->object_position != 1)
        return -1000;
    const std::u16string sql = u"INSERT INTO " + table + u" (" + id +
                               u", shape) VALUES (:id, :st1) RETURNING " + name +
                               u".SHAPE.points INTO :points_out";
    int rc = db_sda_prepare_stmt(&sda.d, sql.c_str());
    if (rc == 0)
        rc = db_stgeom_alloc_bind_buffers(s);
    DB_STGEOM_BUFFERS* x = s->stgeom;
    std::vector<int32_t> ids(size_t(x->rows));
    if (rc == 0)
        rc = db_sda_bind_by_name(&sda.d, ":id", ids.data(), 4, 3, nullptr, nullptr);
    if (rc == 0)
        rc = db_stgeom_bind_insert_update_cursor(s, &sda.d);
    for (size_t first = 0; rc == 0 && first < shapes.size(); first += size_t(x->rows)) {
        int32_t n = 0;
        for (size_t i = first; rc == 0 && i < shapes.size() && n < x->rows; ++i, ++n) {
            ids[size_t(n)] = int32_t(i);
            if (shapes[i] == nullptr) {
                db_stgeom_set_indicator(s, -1, n, 1);
                continue;
            }
            s->shape = shapes[i];
            db_stgeom_set_indicator(s, 0, n, 0);
            rc = db_stgeom_set_update_row(s);
        }
        if (rc == 0)
            rc = db_sda_execute_stmt(&sda.d, uint32_t(n), 0);
        if (rc == 0)
            rc = db_stgeom_write_buffered_points(s, &sda.d, 1);
    }
    s->shape = nullptr;
    return rc != 0 ? rc : db_transaction_commit(s->conn);
}

// The fetched rows by id: the compressed buffer, "NULL" for a NULL shape,
// or "rc=<n>". Object form: "SELECT id, shape"; attribute form: the row
// id, the points, numpts, entity, the envelope and the rowid.
std::map<int32_t, std::string> fetchAll(_DB_StreamRecord* s, bool objects) {
    std::map<int32_t, std::string> out;
    EXPECT_EQ(db_stgeom_alloc_define_buffers(s), 0);
    DB_STGEOM_BUFFERS* x = s->stgeom;
    x->object_form = objects ? 1 : 0;
    x->points_position = objects ? 0 : 2;
    Sda sda(s->conn);
    sda.d.ndfn_cols = objects ? 2 : 9;
    const char16_t* sql = objects ? u"SELECT id, shape FROM ZEL.ST_FEAT a"
                                  : u"SELECT a.id, a.SHAPE.points, a.SHAPE.numpts, a.SHAPE.entity, "
                                    u"a.SHAPE.minx, a.SHAPE.miny, a.SHAPE.maxx, a.SHAPE.maxy, "
                                    u"a.ROWID FROM ZEL.ST_FEAT a";
    EXPECT_EQ(db_sda_prepare_stmt(&sda.d, sql), 0);
    std::vector<int32_t> ids(size_t(x->rows));
    if (objects) {
        EXPECT_EQ(db_sda_define_by_pos(&sda.d, 1, ids.data(), 4, 3, nullptr, nullptr, nullptr), 0);
        EXPECT_EQ(db_stgeom_define_columns(s, &sda.d, 2), 0);
    } else {
        EXPECT_EQ(db_stgeom_define_columns(s, &sda.d, 1), 0);
    }
    int rc = db_sda_execute_and_fetch(&sda.d, uint32_t(x->rows));
    int32_t seen = 0;
    while (rc == 0 || rc == 1403) {
        const int32_t rows = sda.d.rpc - seen;
        seen = sda.d.rpc;
        for (int32_t r = 0; r < rows; ++r) {
            ZE_SHAPE f = nullptr;
            EXPECT_EQ(ZES_shape_create(s->layer->coordref, &f), 0);
            f->numofpts = -7; // untouched by a NULL shape
            s->shape = f;
            const int32_t id = objects ? ids[size_t(r)] : x->d_fid[size_t(r)];
            const int grc = db_stgeom_copy_feature(s, &sda.d, r, id);
            std::string& v = out[id];
            if (grc != 0)
                v = "rc=" + std::to_string(grc);
            else if (f->numofpts == -7)
                v = "NULL";
            else
                v = compOf(f);
            s->shape = nullptr;
            ZES_shape_free(f);
        }
        if (rc == 1403)
            break;
        rc = db_sda_fetch(&sda.d, uint32_t(x->rows));
    }
    EXPECT_EQ(rc, 1403);
    return out;
}

struct StFeatures : ::testing::Test {
    CatalogLayer c;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
        ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000, falsex = -400, "
                        "falsey = -400 WHERE srid = 1"));
        ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
        pools = true;
    }
    bool pools = false;
    void TearDown() override {
        if (pools)
            db_buffer_pools_free(c.get(), nullptr);
        if (oratest::PgTestDb::get().ok)
            startWithout({"TABLE zel.st_feat"});
    }
};

} // namespace stgeomfeat_test

using namespace stgeomfeat_test;

TEST_F(StFeatures, CountriesGoInAsObjectsAndComeBackBothWays) {
    _ZE_LayerRecord* layer = stLayer(c);
    ASSERT_NE(layer, nullptr);
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    ASSERT_EQ(shapes.size(), 177u);
    std::vector<Feature> features;
    std::vector<ZE_SHAPE> in;
    double area = 0;
    size_t longest = 0;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (i % 7 == 3) { // every seventh row has no shape
            in.push_back(nullptr);
            continue;
        }
        features.push_back(featureOf(layer->coordref, shapes[i], layer->eflags));
        in.push_back(features.back().f);
        area += features.back().area;
        longest = std::max(longest, features.back().comp.size());
    }
    // Some shapes are longer than the fetch's points slots.
    ASSERT_GT(longest, 4096u);
    {
        Stream st(c.get(), layer, 40);
        ASSERT_EQ(store(st.s, in), 0) << edittest::utf8(c->xerr.err_msg1);
    }
    EXPECT_EQ(one("SELECT count(*) FROM zel.st_feat WHERE shape IS NULL"),
              std::to_string((shapes.size() + 3) / 7));
    // The stored numbers: the layer's srid, the library's areas; the
    // stand-in's decoder of the points sees the same areas.
    EXPECT_EQ(one("SELECT count(DISTINCT ST_SRID(shape)) FROM zel.st_feat"), "1");
    EXPECT_NEAR(std::stod(one("SELECT sum(ST_Area(shape)) FROM zel.st_feat")), area, 1e-9 * area);
    EXPECT_NEAR(std::stod(one("SELECT sum(public.st_area(oracompat.st_geom(shape))) FROM "
                              "zel.st_feat")),
                area, 1e-9 * area);
    // The stored point count is the engine's: the points of the rings and
    // one separator between two rings.
    EXPECT_EQ(one("SELECT count(*) FROM zel.st_feat WHERE shape IS NOT NULL AND "
                  "ST_NumPoints(shape) <> public.st_npoints(oracompat.st_geom(shape)) + "
                  "public.st_nrings(oracompat.st_geom(shape)) - 1"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.st_feat WHERE shape IS NOT NULL"),
              std::to_string(shapes.size() - (shapes.size() + 3) / 7));

    for (bool objects : {true, false}) {
        SCOPED_TRACE(objects ? "objects" : "attributes");
        Stream st(c.get(), layer, 33);
        const std::map<int32_t, std::string> got = fetchAll(st.s, objects);
        ASSERT_EQ(got.size(), shapes.size());
        size_t k = 0, same = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            const auto it = got.find(int32_t(i));
            ASSERT_TRUE(it != got.end()) << i;
            if (!in[i]) {
                EXPECT_EQ(it->second, "NULL") << i;
                continue;
            }
            same += it->second == features[k++].comp ? 1 : 0;
        }
        EXPECT_EQ(same, features.size());
        // Each cut shape was read through its own locator once.
        if (!objects) {
            EXPECT_TRUE(st.s->stgeom->attribute_form);
        }
    }
}

// Grid sizes proposed for an ST_GEOMETRY layer come from its values' own
// envelopes: the estimator fed with the stored countries' envelopes gives
// the same sizes; a layer of points gets one level from its table's rows.
TEST_F(StFeatures, GridSizesAreProposedFromTheValuesEnvelopes) {
    _ZE_LayerRecord* layer = stLayer(c);
    ASSERT_NE(layer, nullptr);
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    std::vector<Feature> features;
    std::vector<ZE_SHAPE> in;
    ZE_LAYERGRID grid = nullptr;
    ASSERT_EQ(ZES_LayerGrid_create_from_coordref(&grid, layer->coordref), 0);
    for (const shptest::Shape& r : shapes) {
        features.push_back(featureOf(layer->coordref, r, layer->eflags));
        in.push_back(features.back().f);
        SG_ENVELOPE e;
        ASSERT_EQ(SgsEnvelopeToPlane(layer->coordref, features.back().f->envelope, &e), 0);
        const ZE_ENVELOPE z{e.minx, e.miny, e.maxx, e.maxy};
        ASSERT_EQ(ZES_LayerGrid_apply_envelope(grid, &z), 0);
    }
    LFLOAT want[3] = {0, 0, 0};
    ASSERT_EQ(ZES_LayerGrid_get_grid_sizes(grid, &want[0], &want[1], &want[2]), 0);
    ZES_LayerGrid_free(grid);
    {
        Stream st(c.get(), layer, 50);
        ASSERT_EQ(store(st.s, in), 0) << edittest::utf8(c->xerr.err_msg1);
    }
    const char* index = "SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                        "'st_feat' AND indexdef LIKE '%USING gist%'";
    EXPECT_EQ(one(index), "0");
    double g[3] = {-1, -1, -1};
    ASSERT_EQ(DB_layer_calculate_grid_sizes(c.get(), layer, &g[0], &g[1], &g[2]), 0);
    ASSERT_GT(want[0], 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(g[i], want[i]) << "level " << i + 1;
    // Enabling the table with grid sizes of 0 takes the proposal and makes
    // the domain index with it.
    layer->grid[0] = layer->grid[1] = layer->grid[2] = 0;
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0)
        << edittest::utf8(c->xerr.err_msg1);
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(layer->grid[i], want[i]) << "level " << i + 1;
    EXPECT_EQ(one(index), "1");
    // Points: one cell a point over the layer's envelope, by the table's rows.
    _ZE_LayerRecord points = *layer;
    points.eflags = (layer->eflags & ~ULONG(0x4 | 0x8 | 0x10 | 0x40000)) | 0x2;
    points.envelope = ZE_ENVELOPE{-100, -50, 100, 50};
    ASSERT_EQ(DB_layer_calculate_grid_sizes(c.get(), &points, &g[0], &g[1], &g[2]), 0);
    EXPECT_DOUBLE_EQ(g[0], std::sqrt(200.0 * 100.0 / double(shapes.size())));
    EXPECT_EQ(g[1], 0);
}

TEST_F(StFeatures, AnUpdatedShapeReadsAsItsNewValue) {
    _ZE_LayerRecord* layer = stLayer(c);
    ASSERT_NE(layer, nullptr);
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    std::vector<Feature> f;
    for (size_t i = 0; i < 3; ++i)
        f.push_back(featureOf(layer->coordref, shapes[i], layer->eflags));
    {
        Stream st(c.get(), layer, 10);
        ASSERT_EQ(store(st.s, {f[0].f, f[1].f}), 0);
    }
    // Row 1 takes the third country: the row's object and its points
    // written through the locator the update hands back.
    {
        Stream st(c.get(), layer, 10);
        Sda sda(c.get());
        sda.d.nbnd_cols = 3;
        ASSERT_EQ(db_sda_prepare_stmt(&sda.d, u"UPDATE ZEL.ST_FEAT SET shape = :st1 WHERE id = 1 "
                                              u"RETURNING ST_FEAT.SHAPE.points INTO :points_out"),
                  0);
        ASSERT_EQ(db_stgeom_alloc_bind_buffers(st.s), 0);
        ASSERT_EQ(db_stgeom_bind_insert_update_cursor(st.s, &sda.d), 0);
        st.s->shape = f[2].f;
        db_stgeom_set_indicator(st.s, 0, 0, 0);
        ASSERT_EQ(db_stgeom_set_insert_update_bind2(st.s), 0);
        ASSERT_EQ(db_sda_execute_stmt(&sda.d, 1, 0), 0);
        ASSERT_EQ(db_stgeom_execute_feature_update(st.s, &sda.d), 0);
        st.s->shape = nullptr;
        ASSERT_EQ(db_transaction_commit(c.get()), 0);
    }
    Stream st(c.get(), layer, 10);
    const std::map<int32_t, std::string> got = fetchAll(st.s, true);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.at(0), f[0].comp);
    EXPECT_EQ(got.at(1), f[2].comp);
    EXPECT_NEAR(std::stod(one("SELECT public.st_area(oracompat.st_geom(shape)) FROM zel.st_feat "
                              "WHERE id = 1")),
                f[2].area, 1e-9 * f[2].area);
}

TEST_F(StFeatures, TheInsertStreamWritesTheShapesIntoTheRows) {
    _ZE_LayerRecord* layer = stLayer(c);
    ASSERT_NE(layer, nullptr);
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    std::vector<Feature> f;
    for (size_t i = 0; i < 40; ++i)
        f.push_back(featureOf(layer->coordref, shapes[i], layer->eflags));
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered);
        ASSERT_TRUE(raw("DELETE FROM zel.st_feat"));
        {
            Stream st(c.get(), layer, 25);
            ZE_REGINFO reg{};
            reg.id = 7;
            reg.flags = 0x4; // the table has a layer
            ZES_wstrcpy(reg.owner, u"ZEL");
            ZES_wstrcpy(reg.table, u"ST_FEAT");
            std::u16string n1 = u"ID", n2 = u"SHAPE";
            WCHAR* names[2] = {n1.data(), n2.data()};
            ASSERT_EQ(DB_stream_init_insert_table(st.s, u"ZEL.ST_FEAT", &reg, 0, 2, names, nullptr),
                      0)
                << edittest::utf8(c->xerr.err_msg1);
            const ZE_COLUMN_DEFW defs[2] = {edittest::columnDef("ID", ZE_INT32_TYPE, 4),
                                            edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0)};
            ASSERT_EQ(DB_stream_init_array_insert(st.s, 2, defs, buffered), 0);
            for (size_t i = 0; i < f.size() + 1; ++i) {
                // The last row has no shape.
                int32_t id = int32_t(i);
                int16_t ind[2] = {2, int16_t(i < f.size() ? 2 : 1)};
                void* values[2] = {&id, i < f.size() ? f[i].f : nullptr};
                ASSERT_EQ(DB_stream_execute_insert_table(st.s, ind, values, buffered, 0), 0)
                    << i << " " << edittest::utf8(c->xerr.err_msg1);
            }
            ASSERT_EQ(DB_stream_flush_buffered_inserts(st.s), 0);
            ASSERT_EQ(db_transaction_commit(c.get()), 0);
            // The stream's extent took the shapes' envelopes.
            EXPECT_LT(st.s->extent_minx, st.s->extent_maxx);
        }
        Stream st(c.get(), layer, 25);
        const auto got = fetchAll(st.s, buffered == 1);
        ASSERT_EQ(got.size(), f.size() + 1);
        size_t same = 0;
        for (size_t i = 0; i < f.size(); ++i)
            same += got.at(int32_t(i)) == f[i].comp ? 1 : 0;
        EXPECT_EQ(same, f.size());
        EXPECT_EQ(got.at(int32_t(f.size())), "NULL");
    }
}

// A query stream of the business and shape columns returns every row with
// the shape stored (NULL as NULL), in batches smaller than the table.
TEST_F(StFeatures, TheQueryStreamReadsEveryRowWithItsShape) {
    _ZE_LayerRecord* layer = stLayer(c);
    ASSERT_NE(layer, nullptr);
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    std::vector<Feature> features;
    std::vector<ZE_SHAPE> in;
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (i % 11 == 5) {
            in.push_back(nullptr);
            continue;
        }
        features.push_back(featureOf(layer->coordref, shapes[i], layer->eflags));
        in.push_back(features.back().f);
    }
    {
        Stream st(c.get(), layer, 50);
        ASSERT_EQ(store(st.s, in), 0);
    }
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
    for (int32_t rows : {7, 0}) {
        SCOPED_TRACE(rows);
        _DB_StreamRecord* s = nullptr;
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        if (rows > 0)
            spec.max_array_size = rows;
        ASSERT_EQ(DB_stream_init(&s, c.get(), c->session_user, label, spec), 0);
        _ZE_QueryInfo info;
        srchtest::queryOf(&info, u"ST_FEAT", {u"ID", u"SHAPE"});
        int rc = srchtest::describedQuery(s, u"ST_FEAT", &info);
        if (rc == 0)
            rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
        ASSERT_EQ(rc, 0) << s->xerr.ext_error << " " << edittest::utf8(c->xerr.err_msg1);
        std::map<int32_t, std::string> got;
        while (rc == 0) {
            int32_t id = 0;
            ZE_SHAPE f = nullptr;
            ASSERT_EQ(ZES_shape_create(layer->coordref, &f), 0);
            void* values[2] = {&id, f};
            SHORT ind[2] = {0, 0};
            rc = DB_stream_fetch_row(s, 0, values, ind, nullptr, nullptr);
            if (rc == 0)
                got[id] = ind[1] == 2 ? compOf(f) : std::string("NULL");
            ZES_shape_free(f);
        }
        EXPECT_EQ(rc, -4);
        ASSERT_EQ(got.size(), in.size());
        size_t k = 0, same = 0;
        for (size_t i = 0; i < in.size(); ++i) {
            if (!in[i]) {
                EXPECT_EQ(got[int32_t(i)], "NULL") << i;
                continue;
            }
            same += got[int32_t(i)] == features[k++].comp ? 1 : 0;
        }
        EXPECT_EQ(same, features.size());
        DB_stream_close(s, 1, 0);
        DB_stream_free(s);
        std::free(s);
        ZES_queryinfo_clear(&info);
    }
    // Values the database's own functions write read as the shapes they
    // were made from: the points, entity and envelope of each.
    ASSERT_TRUE(raw("UPDATE zel.st_feat SET shape = oracompat.st_from_geom(oracompat.st_geom("
                    "shape), (shape).srid) WHERE shape IS DISTINCT FROM NULL AND id % 10 = 0"));
    _DB_StreamRecord* s = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(
        DB_stream_init(&s, c.get(), c->session_user, label, db_stream_spec_from_config(nullptr)),
        0);
    _ZE_QueryInfo info;
    srchtest::queryOf(&info, u"ST_FEAT", {u"ID", u"SHAPE"}, u"ID - 10 * (ID / 10) = 0");
    int rc = srchtest::describedQuery(s, u"ST_FEAT", &info);
    if (rc == 0)
        rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
    ASSERT_EQ(rc, 0) << s->xerr.ext_error;
    size_t made = 0;
    while (rc == 0) {
        int32_t id = 0;
        ZE_SHAPE f = nullptr;
        ASSERT_EQ(ZES_shape_create(layer->coordref, &f), 0);
        void* values[2] = {&id, f};
        SHORT ind[2] = {0, 0};
        rc = DB_stream_fetch_row(s, 0, values, ind, nullptr, nullptr);
        if (rc == 0 && ind[1] == 2) {
            size_t k = 0;
            for (int32_t i = 0; i < id; ++i)
                k += in[size_t(i)] != nullptr ? 1 : 0;
            ASSERT_LT(k, features.size());
            const ZE_SHAPE want = features[k].f;
            EXPECT_EQ(f->numofpts, want->numofpts) << id;
            EXPECT_EQ(f->entity, want->entity) << id;
            for (int e = 0; e < 4; ++e)
                EXPECT_NEAR(double(f->envelope[e]), double(want->envelope[e]), 1.0) << id;
            ++made;
        }
        ZES_shape_free(f);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_GT(made, 10u);
    DB_stream_close(s, 1, 0);
    DB_stream_free(s);
    std::free(s);
    ZES_queryinfo_clear(&info);
}

namespace stgeomfeat_test {

// The countries in ZEL.ST_QRY, row 3 without a shape; the layer keeps the
// library shapes (row 3's an empty one) for the brute force.
struct StCountries {
    srchtest::SearchLayer l;
    std::string typeOwner = "ORACOMPAT";   // whose installation's type the column has
    std::map<int32_t, std::string> stored; // object id: compressed feature, "" NULL
    std::unique_ptr<srchtest::BufferPools> pools;

    void load() {
        using namespace srchtest;
        CatalogLayer& c = l.c;
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
        ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000, falsex = -400, "
                        "falsey = -400 WHERE srid = 1"));
        pools = std::make_unique<BufferPools>(c.get());
        startWithout({"TABLE zel.st_qry"});
        raw("DELETE FROM zel.layers WHERE layer_id = 5");
        raw("DELETE FROM oracompat.st_spatial_references");
        raw("UPDATE zel.spatial_references SET auth_name = NULL, auth_srid = NULL");
        db_remove_cached_layer(c.get(), 5);
        ASSERT_EQ(
            as(c, ("CREATE TABLE st_qry (objectid INTEGER, shape " + typeOwner + ".ST_GEOMETRY)")
                      .c_str()),
            0);
        ASSERT_EQ((layerRow(5, "ZEL", "ST_QRY", "SHAPE", long(kSt | kEntities), 0, 0, "NULL",
                            "NULL, NULL")),
                  0);
        ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 5, &l.layer), 0);
        c->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
        const std::vector<ShapeRecord> records = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        std::vector<ZE_SHAPE> features{nullptr}; // ids from 1
        for (const ShapeRecord& r : records) {
            SG_SHAPE g = libraryShape(r, l.layer->coordref);
            if (g == nullptr)
                continue;
            const int32_t id = int32_t(features.size());
            if (id == 3) {
                SgShapeMakeNil(g);
                l.shapes.push_back(g);
                l.envelopes.push_back({INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN});
                features.push_back(nullptr);
                stored[id] = "";
                continue;
            }
            ZE_SHAPE z = engineShape(g, l.layer->coordref, kSt | kEntities);
            l.shapes.push_back(g);
            l.envelopes.push_back({z->envelope[0], z->envelope[1], z->envelope[2], z->envelope[3]});
            stored[id] = srchtest::compressedBytes(z);
            features.push_back(z);
        }
        ASSERT_GT(features.size(), 150u);
        {
            Stream w(c.get(), l.layer, 60);
            EXPECT_EQ(store(w.s, features, u"ZEL.ST_QRY", u"ST_QRY", u"OBJECTID"), 0)
                << edittest::utf8(w.s->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg1)
                << " " << edittest::utf8(c->xerr.err_msg2);
        }
        raw("DELETE FROM zel.st_qry WHERE objectid = 0");
        for (ZE_SHAPE z : features)
            if (z != nullptr)
                ZES_shape_free(z);
    }
};

} // namespace stgeomfeat_test

// Searches of the layer (with business columns, the shape read or not, a
// where clause) hand out the rows a brute force of the shape library finds,
// for boxes of nothing, one country, many and the whole layer and for a
// country's shape, by each method.
TEST(StSearch, SearchesEqualTheBruteForce) {
    ORA_NEED_PG();
    using namespace srchtest;
    StCountries t;
    ASSERT_NO_FATAL_FAILURE(t.load());
    SearchLayer& l = t.l;
    const SG_ENVELOPE boxes[] = {
        {-140.5, -50.5, -139.5, -49.5},         // nothing (the South Pacific)
        {-52.1, -10.1, -51.9, -9.9},            // one country (the middle of Brazil)
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
        {-180.0, -90.0, 180.0, 90.0},           // everything
    };
    std::vector<std::unique_ptr<Filter>> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, b));
    filters.push_back(std::make_unique<Filter>(l.layer->coordref, l.shapes[41]));
    const std::array<int64_t, 4> whole = wholeEnvelope(l);
    struct Form {
        std::vector<std::u16string> columns;
        const char16_t* where;
        int32_t above;
        bool all_methods;
    } forms[] = {
        {{u"OBJECTID", u"SHAPE"}, nullptr, 0, true},
        {{u"OBJECTID"}, nullptr, 0, false},
        {{u"OBJECTID", u"ST_QRY.SHAPE"}, u"OBJECTID > 60", 60, false},
    };
    size_t found = 0;
    for (const Form& form : forms) {
        // One stream for every search of the form, closed between them.
        _DB_StreamRecord* s = nullptr;
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        ASSERT_EQ(DB_stream_init(&s, l.c.get(), l.c->session_user, label, spec), 0);
        std::unique_ptr<_DB_StreamRecord, void (*)(_DB_StreamRecord*)> owned(
            s, [](_DB_StreamRecord* p) {
                DB_stream_free(p);
                std::free(p);
            });
        _ZE_QueryInfo info;
        queryOf(&info, u"ST_QRY", form.columns, form.where);
        std::unique_ptr<_ZE_QueryInfo, void (*)(_ZE_QueryInfo*)> infoOwned(
            &info, [](_ZE_QueryInfo* p) { ZES_queryinfo_clear(p); });
        for (size_t b = 0; b < filters.size(); ++b)
            for (const SearchMethod& m : kSdoSearchMethods) {
                if (!form.all_methods && m.method != SM_ENVP && m.method != SM_AI)
                    continue;
                SCOPED_TRACE("form " + std::to_string(&form - forms) + ", filter " +
                             std::to_string(b) + ", method " + std::to_string(m.method) +
                             (m.truth ? "" : " not"));
                int rc = describedQuery(s, u"ST_QRY", &info);
                if (rc == 0)
                    rc = DB_stream_set_spatial_constraints(
                        s, 1, filters[b]->handOver(m.method, m.truth, m.relation),
                        m.truth ? filters[b]->envelope : whole.data(), 0);
                if (rc == 0)
                    rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
                ASSERT_EQ(rc, 0) << s->xerr.ext_error << " " << edittest::utf8(s->xerr.err_msg1);
                std::map<int32_t, std::string> got;
                while (rc == 0) {
                    int32_t id = 0;
                    ZE_SHAPE f = nullptr;
                    ASSERT_EQ(ZES_shape_create(l.layer->coordref, &f), 0);
                    void* values[2] = {&id, f};
                    SHORT ind[2] = {0, 0};
                    LONG masks[1] = {0};
                    rc = DB_stream_fetch_row(s, 0, values, ind, masks, nullptr);
                    if (rc == 0) {
                        EXPECT_EQ(got.count(id), 0u) << "twice: " << id;
                        got[id] = form.columns.size() > 1 && ind[1] == 2 ? compressedBytes(f)
                                                                         : std::string();
                    }
                    ZES_shape_free(f);
                }
                EXPECT_EQ(rc, -4);
                DB_stream_close(s, 1, 0);
                std::set<int32_t> ids;
                for (const auto& r : got) {
                    ids.insert(r.first);
                    if (form.columns.size() > 1) {
                        EXPECT_EQ(r.second, t.stored[r.first]) << r.first;
                    }
                }
                std::set<int32_t> want;
                for (int32_t id : bruteForce(l, *filters[b], m.method, m.truth, m.relation))
                    if (id > form.above && !t.stored[id].empty())
                        want.insert(id);
                EXPECT_EQ(idsText(ids), idsText(want));
                found += want.size();
            }
    }
    EXPECT_GT(found, l.shapes.size());
    startWithout({"TABLE zel.st_qry"});
}

// Enabling a user table: the layer's column added with the type (its
// points' LOB clause taken by the database), the domain index made from the
// layer's grid; enabled again, the column is taken as it is.
TEST_F(StFeatures, EnablingAUserTableAddsTheColumnAndItsIndex) {
    startWithout({"TABLE zel.st_en"});
    raw("DELETE FROM zel.layers WHERE layer_id = 6");
    raw("DELETE FROM oracompat.st_spatial_references");
    raw("UPDATE zel.spatial_references SET auth_name = NULL, auth_srid = NULL");
    db_remove_cached_layer(c.get(), 6);
    ASSERT_EQ(as(c, "CREATE TABLE st_en (id INTEGER, name NVARCHAR2(20))"), 0);
    ASSERT_EQ(
        (layerRow(6, "ZEL", "ST_EN", "SHAPE", long(kSt | kEntities), 0, 0, "NULL", "NULL, NULL")),
        0);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 6, &layer), 0);
    layer->grid[0] = 2.0;
    const char* column = "SELECT udt_schema || '.' || udt_name FROM information_schema.columns "
                         "WHERE table_schema = 'zel' AND table_name = 'st_en' AND column_name = "
                         "'shape'";
    const char* index = "SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND tablename = "
                        "'st_en' AND indexdef LIKE '%USING gist%'";
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_EQ(DB_layer_alter_user_table(c.get(), layer, nullptr), 0)
            << edittest::utf8(c->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg2);
        EXPECT_EQ(one(column), "oracompat.st_geometry");
        EXPECT_EQ(one(index), "1");
    }
    // The enabled table takes shapes through the insert stream.
    const std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    Feature f = featureOf(layer->coordref, shapes[5], layer->eflags);
    {
        Stream st(c.get(), layer, 5);
        ZE_REGINFO reg{};
        reg.id = 8;
        reg.flags = 0x4;
        ZES_wstrcpy(reg.owner, u"ZEL");
        ZES_wstrcpy(reg.table, u"ST_EN");
        std::u16string n1 = u"ID", n2 = u"SHAPE";
        WCHAR* names[2] = {n1.data(), n2.data()};
        ASSERT_EQ(DB_stream_init_insert_table(st.s, u"ZEL.ST_EN", &reg, 0, 2, names, nullptr), 0);
        const ZE_COLUMN_DEFW defs[2] = {edittest::columnDef("ID", ZE_INT32_TYPE, 4),
                                        edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0)};
        ASSERT_EQ(DB_stream_init_array_insert(st.s, 2, defs, 0), 0);
        int32_t id = 1;
        int16_t ind[2] = {2, 2};
        void* values[2] = {&id, f.f};
        ASSERT_EQ(DB_stream_execute_insert_table(st.s, ind, values, 0, 0), 0);
        ASSERT_EQ(db_transaction_commit(c.get()), 0);
    }
    EXPECT_NEAR(std::stod(one("SELECT public.st_area(oracompat.st_geom(shape)) FROM zel.st_en")),
                f.area, 1e-9 * f.area);
    startWithout({"TABLE zel.st_en"});
}

namespace stgeomfeat_test {

// The ids a box search of the countries' layer hands out, by the method.
std::set<int32_t> boxSearch(StCountries& t, srchtest::Filter& filter,
                            const srchtest::SearchMethod& m) {
    using namespace srchtest;
    SearchLayer& l = t.l;
    std::set<int32_t> ids;
    _DB_StreamRecord* s = nullptr;
    DB_STREAM_LABEL label{};
    DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
    EXPECT_EQ(DB_stream_init(&s, l.c.get(), l.c->session_user, label, spec), 0);
    if (s == nullptr)
        return ids;
    _ZE_QueryInfo info;
    queryOf(&info, u"ST_QRY", {u"OBJECTID"}, nullptr);
    int rc = describedQuery(s, u"ST_QRY", &info);
    if (rc == 0)
        rc = DB_stream_set_spatial_constraints(s, 1, filter.handOver(m.method, m.truth, m.relation),
                                               filter.envelope, 0);
    if (rc == 0)
        rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
    EXPECT_EQ(rc, 0) << s->xerr.ext_error << " " << edittest::utf8(s->xerr.err_msg1);
    while (rc == 0) {
        int32_t id = 0;
        void* values[1] = {&id};
        SHORT ind[1] = {0};
        LONG masks[1] = {0};
        rc = DB_stream_fetch_row(s, 0, values, ind, masks, nullptr);
        if (rc == 0)
            ids.insert(id);
    }
    EXPECT_EQ(rc, -4);
    DB_stream_close(s, 1, 0);
    ZES_queryinfo_clear(&info);
    DB_stream_free(s);
    std::free(s);
    return ids;
}

} // namespace stgeomfeat_test

namespace stgeomfeat_test {

using sttest::StHome;
using sttest::TemplateInstallationHidden;

const int kStFlags = DB_INSTALL_STGEOM_UPGRADE | DB_INSTALL_STGEOM_CREATE | DB_INSTALL_STGEOM_OLD;

// What of an owner's installation exists: its registered objects, its
// operators, and the types and routines of its schema.
std::string installationOf(const char* owner) {
    const std::string o = owner;
    return one(
        ("SELECT (SELECT count(*) FROM oracompat.st_install_objects WHERE owner = upper('" + o +
         "')) || '/' || (SELECT count(*) FROM oracompat.st_operators WHERE owner = "
         "upper('" +
         o +
         "')) || '/' || (SELECT count(*) FROM pg_type t JOIN pg_namespace n ON n.oid "
         "= t.typnamespace WHERE n.nspname = '" +
         o +
         "' AND t.typname LIKE 'st\\_%' AND t.typtype IN ('d', 'c') AND t.typrelid = 0) || '/' || "
         "(SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
         "p.pronamespace WHERE n.nspname = '" +
         o +
         "' AND p.proname LIKE '%.%' AND (p.proname LIKE 'st\\_%' OR p.proname LIKE "
         "'spx\\_%'))")
            .c_str());
}

// The set-up's check of an instance without an installation: it is to
// be made.
void check(CatalogLayer& c) {
    c->install_flags = 0;
    ASSERT_EQ(S_stgeom_check(c.get()), 0);
    EXPECT_EQ(c->install_flags & kStFlags, DB_INSTALL_STGEOM_CREATE);
}

// The box searches of the countries' layer against the brute force; the
// features found.
size_t searchEqualsBruteForce(StCountries& t) {
    using namespace srchtest;
    const SG_ENVELOPE boxes[] = {
        {-52.1, -10.1, -51.9, -9.9},            // one country (the middle of Brazil)
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
    };
    size_t found = 0;
    for (const SG_ENVELOPE& b : boxes) {
        Filter filter(t.l.layer->coordref, b);
        for (const SearchMethod& m : {kSdoSearchMethods[0], kSdoSearchMethods[1]}) {
            std::set<int32_t> want;
            for (int32_t id : bruteForce(t.l, filter, m.method, m.truth, m.relation))
                if (!t.stored[id].empty())
                    want.insert(id);
            EXPECT_EQ(idsText(boxSearch(t, filter, m)), idsText(want));
            found += want.size();
        }
    }
    return found;
}

} // namespace stgeomfeat_test

// Two instances of different owners (zel, alice) where no installation is
// visible: each set-up makes its own installation in its administrative
// schema, its types and packages loaded from the engine home's source files
// in their order (each answering the release the list expects); a layer of
// the countries in zel's type is searched by box as the shape library's
// brute force finds. Removing alice's installation leaves zel's serving its
// layer (and alice's instance then finds zel's). A missing source file
// answers -79 and a file naming a routine the library lacks fails; either
// failure leaves nothing of alice's installation behind but the index
// table's array type, on which the next creation fails and undoes itself
// until it is dropped.
TEST(StSearch, EachOwnerMakesItsOwnInstallationFromTheSourceFiles) {
    ORA_NEED_PG();
    using namespace srchtest;
    StHome home;
    TemplateInstallationHidden hidden;
    const char* const kStEntries[] = {
        "st_geometry_vexlib_pkg", "st_type_user",       "st_geometry",
        "st_geometry_body",       "st_multipoint_body", "st_domain_methods_body",
        "st_domain_stats_body",   "spx_util",           "st_geometry_operators",
        "st_geomfromtext_body"};
    const uint16_t kExpected[] = {1003, 1001, 1007, 1002, 1003, 1016, 1008, 1009, 1005, 1002};
    std::string complete;
    // Both instances checked before either is made.
    CatalogLayer layers[2];
    const char* const roles[2] = {"zel", "alice"};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(connectUser(layers[k], roles[k]));
        ASSERT_EQ(db_instance_read_stgeom_release(layers[k].get()), -1015);
        ASSERT_NO_FATAL_FAILURE(check(layers[k]));
    }
    for (int k = 0; k < 2; ++k) {
        const char* role = roles[k];
        SCOPED_TRACE(role);
        CatalogLayer& c = layers[k];
        ASSERT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0)
            << edittest::utf8(c->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg2);
        EXPECT_EQ(c->install_flags & kStFlags, 0);
        std::string upper = role;
        for (char& ch : upper)
            ch = char(std::toupper(static_cast<unsigned char>(ch)));
        EXPECT_EQ(edittest::utf8(c->stgeom_owner), upper);
        EXPECT_EQ(c->stgeom_type_release, 1007);
        for (size_t i = 0; i < sizeof kExpected / sizeof kExpected[0]; ++i) {
            uint16_t found = 0;
            EXPECT_EQ(S_stgeom_entry_release(c.get(), kStEntries[i], &found), 0);
            EXPECT_EQ(found, kExpected[i]) << kStEntries[i];
        }
        // The type of the owner's schema, the stored form the library reads.
        EXPECT_EQ(one(("SELECT n.nspname || '.' || b.typname FROM pg_type t JOIN pg_type b ON "
                       "b.oid = t.typbasetype JOIN pg_namespace n ON n.oid = b.typnamespace "
                       "WHERE t.oid = '" +
                       std::string(role) + ".st_geometry'::regtype")
                          .c_str()),
                  "oracompat.st_geometry");
        EXPECT_EQ(one("SELECT name FROM oracompat.st_coordinate_systems WHERE id = 4326"),
                  "GCS_WGS_1984");
        // Current: nothing to do.
        c->install_flags = 0;
        ASSERT_EQ(S_stgeom_check(c.get()), 0);
        EXPECT_EQ(c->install_flags & kStFlags, 0);
        if (complete.empty())
            complete = installationOf(role);
        EXPECT_EQ(installationOf(role), complete);
    }
    {
        // A package of zel's installation dropped: the check finds it
        // missing (not the template's) and the upgrade loads it again.
        CatalogLayer& c = layers[0];
        ASSERT_EQ(as(c, "DROP PACKAGE ZEL.spx_util"), 0);
        uint16_t found = 1;
        EXPECT_EQ(S_stgeom_entry_release(c.get(), "spx_util", &found), 0);
        EXPECT_EQ(found, 0);
        c->install_flags = 0;
        ASSERT_EQ(S_stgeom_check(c.get()), 0);
        EXPECT_EQ(c->install_flags & kStFlags, DB_INSTALL_STGEOM_UPGRADE);
        ASSERT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0)
            << edittest::utf8(c->xerr.err_msg1);
        EXPECT_EQ(S_stgeom_entry_release(c.get(), "spx_util", &found), 0);
        EXPECT_EQ(found, 1009);
        EXPECT_EQ(installationOf("zel"), complete);
    }

    StCountries t;
    t.typeOwner = "ZEL";
    ASSERT_NO_FATAL_FAILURE(t.load());
    EXPECT_EQ(edittest::utf8(t.l.c->stgeom_owner), "ZEL");
    EXPECT_GT(searchEqualsBruteForce(t), 20u);

    {
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, "alice"));
        ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
        db_stgeom_remove_all(c.get());
        db_stgeom_drop_library(c.get());
        // What is left of it: the index table's array type.
        EXPECT_EQ(one("SELECT string_agg(kind || ' ' || name, ',') FROM "
                      "oracompat.st_install_objects WHERE owner = 'ALICE'"),
                  "TYPE ST_FUNCS_ARRAY");
        EXPECT_EQ(one("SELECT count(*) FROM pg_type t JOIN pg_namespace n ON n.oid = "
                      "t.typnamespace WHERE n.nspname = 'alice' AND t.typname LIKE 'st\\_%'"),
                  "0");
        ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
        EXPECT_EQ(edittest::utf8(c->stgeom_owner), "ZEL");
    }
    EXPECT_EQ(installationOf("zel"), complete);
    EXPECT_GT(searchEqualsBruteForce(t), 20u);

    // Failed creations of alice's installation, each undone.
    const std::string polygon = home.lib("st_polygon.sts");
    const std::string kept = polygon + ".kept";
    ASSERT_EQ(std::rename(polygon.c_str(), kept.c_str()), 0);
    const std::string relations = home.lib("st_relation_operators.spb");
    std::string good;
    {
        std::ifstream in(relations);
        std::stringstream b;
        b << in.rdbuf();
        good = b.str();
    }
    std::string broken = good;
    broken.replace(broken.find("st_within_f"), 11, "st_beside_f");
    struct Attempt {
        const char* what;
        int rc;
    };
    // (rc 1: any failure.)
    for (const Attempt& a : {Attempt{"leftover array type", 1}, Attempt{"missing file", -79},
                             Attempt{"broken file", 1}, Attempt{"good files", 0}}) {
        SCOPED_TRACE(a.what);
        const std::string what = a.what;
        if (what == "broken file") {
            ASSERT_EQ(std::rename(kept.c_str(), polygon.c_str()), 0);
            std::ofstream(relations, std::ios::trunc) << broken;
        } else if (what == "good files") {
            std::ofstream(relations, std::ios::trunc) << good;
        }
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, "alice"));
        if (what != "leftover array type") {
            ASSERT_EQ(as(c, "DROP TYPE ST_FUNCS_ARRAY"), 0);
        }
        c->install_flags = DB_INSTALL_STGEOM_CREATE;
        const int rc = DB_instance_stored_procedures_create(c.get(), nullptr);
        if (a.rc == 1) {
            EXPECT_NE(rc, 0);
        } else {
            EXPECT_EQ(rc, a.rc);
        }
        if (a.rc != 0) {
            EXPECT_EQ(one("SELECT coalesce(string_agg(kind || ' ' || name, ','), '') FROM "
                          "oracompat.st_install_objects WHERE owner = 'ALICE'"),
                      "TYPE ST_FUNCS_ARRAY");
            EXPECT_EQ(installationOf("alice"), "1/0/0/0");
            ASSERT_EQ(db_instance_read_stgeom_release(c.get()), 0);
            EXPECT_EQ(edittest::utf8(c->stgeom_owner), "ZEL");
        } else {
            EXPECT_EQ(installationOf("alice"), complete);
            EXPECT_EQ(edittest::utf8(c->stgeom_owner), "ALICE");
        }
    }
    EXPECT_GT(searchEqualsBruteForce(t), 20u);

    // Both removed: nothing of either is left but the array types.
    for (const char* role : {"zel", "alice"}) {
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, role));
        db_stgeom_remove_all(c.get());
        db_stgeom_drop_library(c.get());
        EXPECT_EQ(as(c, "DROP TYPE ST_FUNCS_ARRAY"), 0);
    }
    EXPECT_EQ(installationOf("zel"), "0/0/0/0");
    EXPECT_EQ(installationOf("alice"), "0/0/0/0");
    startWithout({"TABLE zel.st_qry"});
}

// An engine home made by the product's install (the st_geometry component:
// the installation's source files in lib, the standard coordinate systems
// in etc): the set-up's check finds no installation, the creation makes it
// from the home's own files, with every standard coordinate system of the
// home's file, and a layer of the countries in it is searched by box as the
// brute force finds.
TEST(StSearch, AnInstalledEngineHomeMakesTheInstallationFromItsOwnFiles) {
    ORA_NEED_PG();
    TempHome home;
    const std::string install = "'" ZEL_CMAKE_COMMAND "' --install '" ZELORA_BUILD_HOME
                                "' --component st_geometry --prefix '" +
                                home.path + "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0);
    // (The database reads the library's file: the home is readable to the
    // cluster's own user.)
    chmod(home.path.c_str(), 0755);
    for (const char* file :
         {"st_geometry.sts", "st_geometry.stb", "st_geometry_operators.sps",
          "st_geometry_operators.spb", "st_domain_stats.stb", "libst_vexlib.so"}) {
        struct stat s {};
        EXPECT_EQ(stat((home.path + "/lib/" + file).c_str(), &s), 0) << file;
    }
    const std::string cref = home.read("gcspcs.cref");
    size_t records = 0;
    for (char ch : cref)
        records += ch == '\n';
    ASSERT_GT(records, 1000u);
    ASSERT_NE(cref.find("\n4326,?WGS 84?,?EPSG?,"), std::string::npos);

    TemplateInstallationHidden hidden;
    // The coordinate systems no spatial reference uses go with the
    // installations that loaded them.
    const char kUnused[] = "DELETE FROM oracompat.st_coordinate_systems WHERE id NOT IN (SELECT "
                           "cs_id FROM oracompat.st_spatial_references)";
    ASSERT_TRUE(raw(kUnused));
    {
        CatalogLayer c;
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(check(c));
        ASSERT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0)
            << edittest::utf8(c->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg2);
        EXPECT_EQ(c->install_flags & kStFlags, 0);
        EXPECT_EQ(edittest::utf8(c->stgeom_owner), "ZEL");
        EXPECT_EQ(c->stgeom_type_release, 1007);
        EXPECT_EQ(one("SELECT count(*) FROM oracompat.st_coordinate_systems WHERE organization = "
                      "'EPSG'"),
                  std::to_string(records));
        EXPECT_EQ(one("SELECT name || ' ' || organization FROM oracompat.st_coordinate_systems "
                      "WHERE id = 3857"),
                  "WGS 84 / Pseudo-Mercator EPSG");
        const size_t at = cref.find("\n4326,");
        const size_t def = cref.find("?GEOGCS[", at) + 1;
        EXPECT_EQ(one("SELECT definition FROM oracompat.st_coordinate_systems WHERE id = 4326"),
                  cref.substr(def, cref.find("?\n", def) - def));
    }
    {
        StCountries t;
        t.typeOwner = "ZEL";
        ASSERT_NO_FATAL_FAILURE(t.load());
        EXPECT_GT(searchEqualsBruteForce(t), 20u);
    }
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    sttest::removeOwnInstallation(c);
    EXPECT_TRUE(raw(kUnused));
}

namespace stgeomfeat_test {

// PostgreSQL's text run as a role (its names resolved as that role's
// sessions resolve them): the first value of its last result, "<error>"
// when it failed.
std::string asRole(const char* role, const std::string& sql) {
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    PGresult* r =
        PQexec(c, ("SET SESSION AUTHORIZATION " + std::string(role) + "; " + sql).c_str());
    std::string out = "<error>";
    if (PQresultStatus(r) == PGRES_TUPLES_OK)
        out = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
    else
        ADD_FAILURE() << sql << ": " << PQerrorMessage(c);
    PQclear(r);
    PQfinish(c);
    return out;
}

// The object ids of the countries' rows a condition selects, as a role's
// session runs it ("" the test's own ids text).
std::string idsWhere(const char* role, const std::string& condition) {
    return asRole(role, "SELECT coalesce(string_agg(objectid::text, ',' ORDER BY objectid), '') "
                        "FROM zel.st_qry WHERE " +
                            condition);
}

// The ids of a brute force by the shape library, only rows with a shape.
std::set<int32_t> brute(StCountries& t, const srchtest::Filter& f, int method, bool truth,
                        const char* relation) {
    std::set<int32_t> out;
    for (int32_t id : srchtest::bruteForce(t.l, f, method, truth, relation))
        if (!t.stored[id].empty())
            out.insert(id);
    return out;
}

std::string joined(const std::set<int32_t>& ids) {
    std::string s;
    for (int32_t id : ids)
        s += (s.empty() ? "" : ",") + std::to_string(id);
    return s;
}

// The box and relation searches of the countries' layer through an
// owner's own operators ("owner.ST_EnvIntersects(...) = 1" ...) against
// the shape library's brute force; the rows found.
size_t operatorsEqualBruteForce(StCountries& t, const char* owner) {
    using namespace srchtest;
    SCOPED_TRACE(owner);
    const std::string o = owner;
    size_t found = 0;
    const SG_ENVELOPE boxes[] = {{-52.1, -10.1, -51.9, -9.9},
                                 {-20.0003, -10.0007, 40.0011, 50.0013}};
    for (const SG_ENVELOPE& b : boxes) {
        Filter f(t.l.layer->coordref, b);
        const std::set<int32_t> want = brute(t, f, SM_ENVP, true, nullptr);
        char window[160];
        std::snprintf(window, sizeof window, "%.17g, %.17g, %.17g, %.17g", b.minx, b.miny, b.maxx,
                      b.maxy);
        EXPECT_EQ(idsWhere("zel", o + ".ST_EnvIntersects(shape, " + window + ") = 1"),
                  joined(want));
        found += want.size();
    }
    // Each relation with a country (row 42) and with a box of
    // central Europe, the shape library relating them as the method or
    // matrix says.
    const SG_ENVELOPE many = {5.0001, 45.0003, 20.0007, 55.0011};
    char polygon[400];
    std::snprintf(polygon, sizeof polygon,
                  "oracompat.st_geomfromtext('POLYGON ((%.17g %.17g, %.17g %.17g, %.17g %.17g, "
                  "%.17g %.17g, %.17g %.17g))', (SELECT (shape).srid::integer FROM zel.st_qry "
                  "WHERE objectid = 42))",
                  many.minx, many.miny, many.minx, many.maxy, many.maxx, many.maxy, many.maxx,
                  many.miny, many.minx, many.miny);
    const Filter country(t.l.layer->coordref, t.l.shapes[41]), box(t.l.layer->coordref, many);
    const struct {
        const Filter& f;
        std::string value;
    } queries[] = {{country, "(SELECT shape FROM zel.st_qry WHERE objectid = 42)"}, {box, polygon}};
    size_t touches = 0, within = 0;
    for (const auto& q : queries) {
        SCOPED_TRACE(q.value);
        const Filter& f = q.f;
        const std::set<int32_t> any = brute(t, f, SM_ET_OR_AI, true, nullptr);
        const std::set<int32_t> inner = brute(t, f, SM_AI, true, nullptr);
        std::set<int32_t> touching;
        for (int32_t id : any)
            if (!inner.count(id))
                touching.insert(id);
        touches += touching.size();
        const struct {
            const char* relation;
            std::set<int32_t> want;
        } relations[] = {
            {"ST_Intersects", any},
            // (A row without a shape stands in no relation but this one.)
            {"ST_Disjoint", srchtest::bruteForce(t.l, f, SM_ET_OR_AI, false, nullptr)},
            {"ST_Touches", touching},
            {"ST_Overlaps", brute(t, f, SM_CBM, true, "T*T***T**")},
            {"ST_Equals", brute(t, f, SM_IDENTICAL, true, nullptr)},
            {"ST_Within", brute(t, f, SM_CBM, true, "T*****FF*")},
            {"ST_Contains", brute(t, f, SM_CBM, true, "T*F**F***")},
            {"ST_Crosses", {}},
        };
        for (const auto& r : relations) {
            SCOPED_TRACE(r.relation);
            // (The box tells a relation from its converse.)
            const std::string name = r.relation;
            EXPECT_EQ(idsWhere("zel", o + "." + r.relation + "(shape, " + q.value + ") = 1"),
                      joined(r.want));
            found += r.want.size();
            if (name == "ST_Within")
                within += r.want.size();
        }
    }
    EXPECT_GT(touches, 0u);
    EXPECT_GT(within, 4u);
    return found;
}

// What of an owner's catalogue the dictionary shows its sessions: its
// index type with its operators' count and implementation, its statistics
// associations, its operators' bindings and their routines.
std::string catalogueOf(const char* role) {
    return asRole(
        role, "SELECT (SELECT string_agg(indextype_name || ' ' || number_of_operators || ' ' || "
              "implementation_name, ',') FROM oracompat.user_indextypes) || '/' || (SELECT "
              "string_agg(object_type || ' ' || object_name || ' ' || statstype_name, ',' ORDER "
              "BY object_type, object_name) FROM oracompat.user_associations) || '/' || "
              "(SELECT count(*) FROM oracompat.user_opbindings) || '/' || (SELECT count(*) "
              "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = "
              "current_user AND p.proname LIKE 'st\\_%' AND p.proname NOT LIKE '%.%' AND "
              "p.proname <> 'st_geometry')");
}

// Where a role's sessions find the envelope operator of a window over the
// type its sessions name ST_GEOMETRY, and the routine it calls (none: it is
// code of its own).
std::string envIntersectsOf(const char* role) {
    return asRole(role, "SELECT p.pronamespace::regnamespace || ': ' || coalesce((SELECT "
                        "string_agg(d.refobjid::regprocedure::text, ',') FROM pg_depend d WHERE "
                        "d.classid = 'pg_proc'::regclass AND d.objid = p.oid AND d.refclassid = "
                        "'pg_proc'::regclass), 'its own code') FROM pg_proc p WHERE p.oid = "
                        "'st_envintersects(st_geometry, float8, float8, float8, "
                        "float8)'::regprocedure");
}

} // namespace stgeomfeat_test

// Two owners' installations (zel, alice), each made by its instance's
// set-up: each owner's operators are routines of its own schema
// ("zel.ST_EnvIntersects(...) = 1" reaching the library's envelope search,
// inlined to the domain index's box overlap), its index type and
// statistics associations are rows of the dictionary its sessions read,
// and the public synonyms resolve the names for a user without an
// installation (bob) to the latest installation's. The countries' layer
// is searched by box and by each relation through each owner's operators
// as the shape library's brute force finds. Removing alice's installation
// removes exactly its own objects: zel's operators, catalogue rows and
// searches stay, and the synonyms resolve to zel's; with both removed the
// names resolve to the template's library again.
TEST(StSearch, EachOwnersOperatorsIndexTypeAndSynonymsAreItsOwn) {
    ORA_NEED_PG();
    using namespace srchtest;
    StHome home;
    TemplateInstallationHidden hidden;
    CatalogLayer layers[2];
    const char* const roles[2] = {"zel", "alice"};
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(connectUser(layers[k], roles[k]));
        ASSERT_NO_FATAL_FAILURE(check(layers[k]));
    }
    for (CatalogLayer& c : layers)
        ASSERT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0)
            << edittest::utf8(c->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg2);
    const std::string catalogue =
        "ST_SPATIAL_INDEX 13 ST_DOMAIN_METHODS/INDEXTYPE ST_SPATIAL_INDEX ST_DOMAIN_STATS,PACKAGE "
        "ST_DOMAIN_OPERATORS ST_DOMAIN_STATS,PACKAGE ST_RELATION_OPERATORS ST_DOMAIN_STATS,TYPE "
        "ST_GEOMETRY ST_DOMAIN_STATS/";
    const std::string zelCatalogue = catalogueOf("zel");
    EXPECT_EQ(zelCatalogue.substr(0, catalogue.size()), catalogue);
    EXPECT_EQ(catalogueOf("alice"), zelCatalogue);
    // 60 operators, ST_Area and ST_EnvIntersects with two bindings each.
    EXPECT_EQ(zelCatalogue.substr(catalogue.size()), "62/62");
    const std::string window4 = "(st_geometry,double precision,double precision,double "
                                "precision,double precision)";
    // Each owner's operator is its own code over its own type, calling its
    // own copy of the library's code (the decoder among it), which lies in
    // a schema of the installer's.
    EXPECT_EQ(envIntersectsOf("zel"), "zel: its own code");
    EXPECT_EQ(envIntersectsOf("alice"), "alice: its own code");
    for (const char* owner : {"zel", "alice"}) {
        const std::string o = owner;
        EXPECT_EQ(one(("SELECT string_agg(p.proname || ' ' || (p.proargtypes[0] = '" + o +
                       ".st_geometry'::regtype)::text || ' ' || (position('\"" + o +
                       "$st\".st_geom(' IN p.prosrc) > 0 AND position('oracompat.st_geom(' IN "
                       "p.prosrc) = 0)::text, ',' ORDER BY p.proname) FROM pg_proc p WHERE "
                       "p.pronamespace = '" +
                       o + "'::regnamespace AND p.proname IN ('st_intersects', 'st_within')")
                          .c_str()),
                  "st_intersects true true,st_within true true");
        EXPECT_EQ(one(("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                       "p.pronamespace JOIN pg_roles r ON r.oid = n.nspowner WHERE n.nspname = '" +
                       o + "$st' AND r.rolsuper AND p.proname IN ('st_geom', 'st_points_system')")
                          .c_str()),
                  "2");
    }
    // The last made installation's synonyms resolve for bob: a value of
    // the stored form reaches alice's routine.
    EXPECT_EQ(envIntersectsOf("bob"),
              "public_synonyms: alice.st_envintersects(alice." + window4.substr(1));
    EXPECT_EQ(one("SELECT table_owner || '.' || table_name FROM oracompat.all_synonyms WHERE "
                  "synonym_name = 'ST_ENVINTERSECTS'"),
              "ALICE.ST_ENVINTERSECTS");

    StCountries t;
    t.typeOwner = "ZEL";
    ASSERT_NO_FATAL_FAILURE(t.load());
    ASSERT_TRUE(raw("GRANT SELECT ON zel.st_qry TO alice, bob"));
    EXPECT_GT(operatorsEqualBruteForce(t, "zel"), 20u);
    EXPECT_GT(operatorsEqualBruteForce(t, "alice"), 20u);
    EXPECT_GT(searchEqualsBruteForce(t), 20u);
    // bob's envelope search through the synonym, down to the box overlap.
    const char window[] = "ST_EnvIntersects(shape, -20.0003, -10.0007, 40.0011, 50.0013) = 1";
    EXPECT_EQ(
        asRole("bob", std::string("SELECT count(*) FROM zel.st_qry WHERE ") + window),
        std::to_string(
            brute(t, Filter(t.l.layer->coordref, SG_ENVELOPE{-20.0003, -10.0007, 40.0011, 50.0013}),
                  SM_ENVP, true, nullptr)
                .size()));
    EXPECT_NE(
        asRole("bob",
               std::string("EXPLAIN (FORMAT JSON) SELECT objectid FROM zel.st_qry WHERE ") + window)
            .find("&&"),
        std::string::npos);
    // A view through its synonym: the owner's geometry columns.
    EXPECT_EQ(asRole("bob", "SELECT p.relnamespace::regnamespace::text FROM pg_class p WHERE "
                            "p.oid = 'user_st_geom_index'::regclass"),
              "public_synonyms");

    // The domain index of zel's index type: refused while zel's
    // installation lacks it, made once it is there again.
    {
        CatalogLayer& c = layers[0];
        const std::string srid = one("SELECT (shape).srid FROM zel.st_qry WHERE objectid = 42");
        const std::string index = "CREATE INDEX st_qry_sx ON st_qry(shape) INDEXTYPE IS "
                                  "ZEL.ST_SPATIAL_INDEX PARAMETERS('ST_GRIDS=10 ST_SRID=" +
                                  srid + "')";
        EXPECT_EQ(as(c, "DROP INDEXTYPE ST_SPATIAL_INDEX FORCE"), 0);
        EXPECT_EQ(catalogueOf("zel").find("ST_SPATIAL_INDEX 13"), std::string::npos);
        EXPECT_NE(as(c, index.c_str()), 0);
        ASSERT_EQ(db_stgeom_create_domain_index(c.get()), 0);
        // An association needs its statistics type.
        EXPECT_NE(as(c, "ASSOCIATE STATISTICS WITH TYPES ST_GEOMETRY USING st_no_stats"), 0);
        EXPECT_EQ(catalogueOf("zel"), zelCatalogue);
        EXPECT_EQ(as(c, index.c_str()), 0);
        EXPECT_EQ(one("SELECT index_name FROM oracompat.st_geometry_index WHERE table_name = "
                      "'ST_QRY'"),
                  "ST_QRY_SX");
    }
    EXPECT_GT(operatorsEqualBruteForce(t, "zel"), 20u);

    // Public synonyms only of the library's names and of the owner's own
    // objects; a routine an owner made itself under a name is not what
    // the name's synonym resolves to (the library's own then is).
    {
        CatalogLayer& c = layers[1];
        EXPECT_NE(as(c, "CREATE PUBLIC SYNONYM upper FOR upper"), 0);
        EXPECT_NE(as(c, "CREATE PUBLIC SYNONYM ST_Point FOR zel.ST_Point"), 0);
        ASSERT_TRUE(raw("DROP FUNCTION alice.st_x(alice.st_geometry) CASCADE; SET SESSION "
                        "AUTHORIZATION alice; CREATE FUNCTION alice.st_x(alice.st_geometry) "
                        "RETURNS numeric LANGUAGE sql AS 'SELECT 666'"));
        EXPECT_EQ(as(c, "DROP PUBLIC SYNONYM ST_X"), 0);
        EXPECT_EQ(as(c, "CREATE PUBLIC SYNONYM ST_X FOR ST_X"), 0);
        EXPECT_EQ(asRole("bob", "SELECT ST_X(oracompat.st_geomfromtext('POINT (7 8)', (SELECT "
                                "(shape).srid::integer FROM zel.st_qry WHERE objectid = 42)))"),
                  "7");
        EXPECT_EQ(asRole("bob", "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                                "p.pronamespace WHERE n.nspname = 'public_synonyms' AND "
                                "p.proname IN ('upper', 'st_x')"),
                  "0");
        // (Not the installation's: the removal leaves it.)
        ASSERT_TRUE(raw("DROP FUNCTION alice.st_x(alice.st_geometry)"));
    }

    // alice's removal takes exactly its own objects.
    {
        CatalogLayer& c = layers[1];
        db_stgeom_remove_all(c.get());
        db_stgeom_drop_library(c.get());
        EXPECT_EQ(as(c, "DROP TYPE ST_FUNCS_ARRAY"), 0);
    }
    EXPECT_EQ(asRole("alice",
                     "SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                     "p.pronamespace WHERE n.nspname = 'alice' AND p.proname LIKE 'st\\_%'"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM oracompat.st_indextypes WHERE owner = 'ALICE'"), "0");
    EXPECT_EQ(catalogueOf("zel"), zelCatalogue);
    EXPECT_EQ(envIntersectsOf("bob"),
              "public_synonyms: zel.st_envintersects(zel." + window4.substr(1));
    EXPECT_GT(operatorsEqualBruteForce(t, "zel"), 20u);
    EXPECT_GT(searchEqualsBruteForce(t), 20u);

    // zel's too: the names are the template's library's again. The
    // columns of zel's type and subtype keep their values in the
    // library's stored form.
    ASSERT_TRUE(raw("DROP TABLE IF EXISTS zel.st_pts; CREATE TABLE zel.st_pts (p zel.st_point); "
                    "INSERT INTO zel.st_pts SELECT shape FROM zel.st_qry WHERE objectid = 42"));
    const char kValues[] =
        "SELECT count(shape) || ' ' || md5(string_agg((shape).points::text, ',' ORDER BY "
        "objectid)) || ' ' || (SELECT count(p) FROM zel.st_pts) FROM zel.st_qry";
    const std::string values = one(kValues);
    {
        CatalogLayer& c = layers[0];
        db_stgeom_remove_all(c.get());
        db_stgeom_drop_library(c.get());
        EXPECT_EQ(as(c, "DROP TYPE ST_FUNCS_ARRAY"), 0);
    }
    EXPECT_EQ(one(kValues), values);
    EXPECT_EQ(values.substr(values.size() - 2), " 1");
    EXPECT_EQ(one("SELECT string_agg(udt_schema || '.' || udt_name, ',' ORDER BY table_name) FROM "
                  "information_schema.columns WHERE table_schema = 'zel' AND table_name IN "
                  "('st_qry', 'st_pts') AND column_name IN ('shape', 'p')"),
              "oracompat.st_geometry,oracompat.st_geometry");
    ASSERT_TRUE(raw("DROP TABLE zel.st_pts"));
    EXPECT_EQ(envIntersectsOf("bob"), "oracompat: its own code");
    EXPECT_EQ(one("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                  "WHERE n.nspname = 'public_synonyms'"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM oracompat.st_operator_bindings WHERE owner <> 'ORACOMPAT'"),
              "0");
    startWithout({"TABLE zel.st_qry"});
}

// An owner's library (CREATE LIBRARY ... IS 'file') is the file the routines
// of its package bodies load: the dictionary lists it with its file, and a
// routine's use checks that the library exists (ORA-06508 once it is
// dropped) and that its file is a shared object the database can read
// (ORA-06520 otherwise); made again, the routines answer again.
TEST(StSearch, AnOwnersRoutinesLoadItsOwnLibraryWhenUsed) {
    ORA_NEED_PG();
    using namespace srchtest;
    StHome home;
    TemplateInstallationHidden hidden;
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(check(c));
    ASSERT_EQ(DB_instance_stored_procedures_create(c.get(), nullptr), 0)
        << edittest::utf8(c->xerr.err_msg1) << " " << edittest::utf8(c->xerr.err_msg2);
    const std::string file = home.lib("libst_vexlib.so");
    EXPECT_EQ(one("SELECT library_name || ' ' || file_spec FROM oracompat.all_libraries WHERE "
                  "owner = 'ZEL'"),
              "ST_VEXLIB " + file);
    // A routine of zel's body of st_domain_operators (a call into the
    // library): its answer (0 for no shape), or the error's number.
    auto use = [&]() {
        const std::string got =
            one("SELECT zel.\"st_domain_operators.st_envintersects_env_f\"(NULL, 0, 0, 1, 1)");
        return got.compare(0, 5, "<ORA-") == 0 ? got.substr(1, 9) : got;
    };
    EXPECT_EQ(use(), "0");
    const std::string kept = file + ".kept";
    struct Case {
        const char* name;
        std::function<void()> before, after;
        const char* answer;
    };
    const Case cases[] = {
        {"the file moved away", [&] { ASSERT_EQ(std::rename(file.c_str(), kept.c_str()), 0); },
         [&] { ASSERT_EQ(std::rename(kept.c_str(), file.c_str()), 0); }, "ORA-06520"},
        {"the file not a shared object",
         [&] {
             ASSERT_EQ(std::rename(file.c_str(), kept.c_str()), 0);
             home.write("lib/libst_vexlib.so", "not a library\n");
         },
         [&] { ASSERT_EQ(std::rename(kept.c_str(), file.c_str()), 0); }, "ORA-06520"},
        {"the library dropped", [&] { EXPECT_EQ(as(c, "DROP LIBRARY st_vexlib"), 0); },
         [&] {
             const std::string made = "CREATE OR REPLACE LIBRARY st_vexlib IS '" + file + "'";
             EXPECT_EQ(as(c, made.c_str()), 0);
         },
         "ORA-06508"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        k.before();
        EXPECT_EQ(use(), k.answer);
        k.after();
        EXPECT_EQ(use(), "0");
    }
    // Another library of the owner's, listed with its file and dropped.
    EXPECT_EQ(as(c, "CREATE LIBRARY own_lib AS '/nowhere/libown.so'"), 0);
    EXPECT_NE(as(c, "CREATE LIBRARY own_lib AS '/nowhere/libown.so'"), 0);
    EXPECT_EQ(one("SELECT string_agg(library_name || ' ' || file_spec, ',' ORDER BY "
                  "library_name) FROM oracompat.all_libraries WHERE owner = 'ZEL'"),
              "OWN_LIB /nowhere/libown.so,ST_VEXLIB " + file);
    EXPECT_EQ(as(c, "DROP LIBRARY own_lib"), 0);
    EXPECT_NE(as(c, "DROP LIBRARY own_lib"), 0);
    sttest::removeOwnInstallation(c);
    EXPECT_EQ(one("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'zel$%'"), "0");

    // The schema of the owner's copy of the code is the installer's: one of
    // the name that another login made is refused, and nothing runs there.
    ASSERT_TRUE(raw("CREATE SCHEMA \"zel$st\" AUTHORIZATION alice"));
    c->install_flags = DB_INSTALL_STGEOM_CREATE;
    EXPECT_NE(DB_instance_stored_procedures_create(c.get(), nullptr), 0);
    EXPECT_EQ(one("SELECT count(*) FROM pg_proc WHERE pronamespace = '\"zel$st\"'::regnamespace"),
              "0");
    ASSERT_TRUE(raw("DROP SCHEMA \"zel$st\" CASCADE"));
    sttest::removeOwnInstallation(c);
}
