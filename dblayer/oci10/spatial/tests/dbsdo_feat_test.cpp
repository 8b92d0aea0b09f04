// SDO_GEOMETRY features on the cluster: the census streets of a county and
// the Natural Earth countries written into a layer's SDO_GEOMETRY column
// through the stream's buffers and array binds, and read back through its
// defines: every fetched feature equals what went in (its compressed points,
// parts and rings; with Z and measures on layers that have them), NULL
// shapes stay NULL, an updated shape reads as its new value, PostGIS sees
// the areas the shapes have, and a stored value that does not hold a shape
// is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "DbEditTestEnv.h"
#include "LayerTestEnv.h"
#include "SdoRowsTestEnv.h"
#include "ShapefileTestData.h"
#include "dbarray.h"
#include "dbget_layer.h"
#include "dbinsert.h"
#include "dblayer_cache.h"
#include "dbobject.h"
#include "dboci.h"
#include "dbsdo_feat.h"
#include "dbstream.h"
#include "dbtrans_io.h"
#include "shapegeom.h"
#include "sql_string.h"
#include "zellayer.h"
#include "zelshape.h"

using namespace insttest;

namespace {

std::string dataFile(const char* rel) {
    if (std::string(rel).rfind("streets/", 0) == 0)
        return std::string(ZELORA_TEST_FIXTURES) + "/" + rel;
    return shptest::sharedData(rel);
}

constexpr ULONG kSdo = 0x8000000;
constexpr ULONG kEntities = 0x4 | 0x8 | 0x10 | 0x40000;
constexpr ULONG kZ = 0x10000, kM = 0x80000;

// A feature of the layer's reference with its compressed buffer.
struct SdoFeatTestFeature {
    ZE_SHAPE f = nullptr;
    std::string comp;
    double area = 0;
    SdoFeatTestFeature() = default;
    SdoFeatTestFeature(const SdoFeatTestFeature&) = delete;
    SdoFeatTestFeature(SdoFeatTestFeature&& o) noexcept
        : f(o.f), comp(std::move(o.comp)), area(o.area) {
        o.f = nullptr;
    }
    ~SdoFeatTestFeature() {
        if (f)
            ZES_shape_free(f);
    }
};

std::string sdoFeatTestCompOf(ZE_SHAPE f) {
    return std::string(reinterpret_cast<const char*>(f->comp),
                       size_t(ZES_get_compressed_buffer_size(f)));
}

// The shape as a loader takes it (rings as the file gives them), with Z and
// measures on the vertices when the layer has them.
SdoFeatTestFeature sdoFeatTestFeatureOf(SG_COORDREF ref, const shptest::Shape& s, ULONG eflags) {
    SdoFeatTestFeature out;
    SG_SHAPE sg = nullptr;
    EXPECT_EQ(SgShapeCreate(ref, &sg), 0);
    const int32_t n = int32_t(s.points.size()), p = int32_t(s.parts.size());
    std::vector<double> z(s.points.size()), m(s.points.size());
    for (size_t i = 0; i < z.size(); ++i) {
        z[i] = 100 + double(i % 50);
        m[i] = 0.25 * double(i);
    }
    const double* zp = (eflags & kZ) ? z.data() : nullptr;
    const double* mp = (eflags & kM) ? m.data() : nullptr;
    int rc;
    if (s.type == 3) {
        rc = SgShapeGenerateLine(n, p, s.parts.data(), s.points.data(), zp, mp, sg);
    } else {
        // The record with Z and measures as the file would carry them (type
        // 15, 19 or 25: the ranges and values after the points).
        std::vector<unsigned char> rec = s.record;
        auto put = [&rec](const std::vector<double>& v) {
            double lo = v[0], hi = v[0];
            for (double d : v)
                lo = std::min(lo, d), hi = std::max(hi, d);
            const double r[2] = {lo, hi};
            rec.insert(rec.end(), reinterpret_cast<const unsigned char*>(r),
                       reinterpret_cast<const unsigned char*>(r) + 16);
            rec.insert(rec.end(), reinterpret_cast<const unsigned char*>(v.data()),
                       reinterpret_cast<const unsigned char*>(v.data() + v.size()));
        };
        if (zp)
            put(z);
        if (mp)
            put(m);
        const int32_t type = zp && mp ? 15 : zp ? 19 : mp ? 25 : 5;
        std::memcpy(rec.data(), &type, 4);
        rc = SgShapePolygonFromTrustedBinary(rec.data(), int32_t(rec.size()), SG_BYTE_ORDER_LITTLE,
                                             sg);
    }
    EXPECT_EQ(rc, 0);
    out.area = SgsShapeArea(sg);
    EXPECT_EQ(ZES_shape_create(ref, &out.f), 0);
    EXPECT_EQ(ZES_shape_from_sg(sg, out.f), 0);
    EXPECT_EQ(ZES_comp_feature_alloc(out.f, out.f->numofpts, LONG(eflags), 0), 0);
    EXPECT_EQ(ZES_feature_compress(out.f, LONG(eflags)), 0);
    out.comp = sdoFeatTestCompOf(out.f);
    SgShapeFree(sg);
    return out;
}

// Layer 3 on ZEL.SDO_FEAT (ID, SHAPE MDSYS.SDO_GEOMETRY) with the flags; its
// record from the cache.
_ZE_LayerRecord* sdoLayer(CatalogLayer& c, ULONG flags) {
    startWithout({"TABLE zel.sdo_feat"});
    raw("DELETE FROM zel.layers WHERE layer_id = 3");
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'SDO_FEAT'");
    db_remove_cached_layer(c.get(), 3);
    EXPECT_EQ(as(c, "CREATE TABLE sdo_feat (id INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
    EXPECT_EQ((layerRow(3, "ZEL", "SDO_FEAT", "SHAPE", long(kSdo | kEntities | flags), 0, 0, "NULL",
                        "NULL, NULL")),
              0);
    _ZE_LayerRecord* layer = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 3, &layer), 0);
    return layer;
}

struct SdoFeatTestStream {
    _DB_StreamRecord* s = nullptr;
    _DB_ConnectionRecord* conn;
    std::u16string user = u"ZEL";
    SdoFeatTestStream(_DB_ConnectionRecord* c, _ZE_LayerRecord* layer, int rows) : conn(c) {
        DB_STREAM_LABEL label = {};
        std::snprintf(label.text, sizeof label.text, "1_1");
        DB_STREAM_SPEC spec = {};
        spec.max_array_size = rows;
        EXPECT_EQ(DB_stream_init(&s, conn, user.data(), label, spec), 0);
        if (s)
            s->layer = layer;
    }
    ~SdoFeatTestStream() {
        if (s) {
            DB_stream_free(s);
            std::free(s);
        }
        db_free_SQLstring_pool(conn);
    }
};

// The layer's features of the first n shapes of a data file (fewer when
// the file has fewer).
std::vector<SdoFeatTestFeature> firstFeatures(const _ZE_LayerRecord* layer, const char* file,
                                              size_t n) {
    const std::vector<shptest::Shape> shapes = shptest::readShapes(dataFile(file));
    std::vector<SdoFeatTestFeature> f;
    for (size_t i = 0; i < n && i < shapes.size(); ++i)
        f.push_back(sdoFeatTestFeatureOf(layer->coordref, shapes[i], layer->eflags));
    return f;
}

struct SdoFeatTestSda {
    DB_SDA_DEF d;
    explicit SdoFeatTestSda(_DB_ConnectionRecord* c) { db_sda_init(c, &d); }
    ~SdoFeatTestSda() { db_sda_free(&d); }
};

// Writes the features (null: a NULL shape) with ids 0.. in batches of the
// stream's rows: 0 or the first failure.
int sdoFeatTestStore(_DB_StreamRecord* s, const std::vector<ZE_SHAPE>& shapes) {
    return sdotest::storeShapes(s, shapes,
                                u"INSERT INTO ZEL.SDO_FEAT (id, shape) VALUES (:id, :sdo1)", 0);
}

// The fetched rows by id: the compressed buffer, "NULL" for a NULL shape,
// or "rc=<n>" for a refused one.
std::map<int32_t, std::string> fetchAll(_DB_StreamRecord* s, const char* where = "") {
    std::map<int32_t, std::string> out;
    EXPECT_EQ(db_sqltype_allocate_define_buffers(s), 0);
    DB_SDO_BUFFERS* x = s->sdo;
    SdoFeatTestSda sda(s->conn);
    sda.d.ndfn_cols = 2;
    const std::string sql = std::string("SELECT id, shape FROM ZEL.SDO_FEAT ") + where;
    EXPECT_EQ(db_sda_prepare_stmt(&sda.d, dbtest::W(sql.c_str()).c_str()), 0);
    std::vector<int32_t> ids(size_t(x->rows));
    EXPECT_EQ(db_sda_define_by_pos(&sda.d, 1, ids.data(), 4, 3, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(db_sqltype_define_columns(s, &sda.d, 2), 0);
    int rc = db_sda_execute_and_fetch(&sda.d, uint32_t(x->rows));
    int32_t seen = 0;
    while (rc == 0 || rc == 1403) {
        const int32_t rows = sda.d.rpc - seen;
        seen = sda.d.rpc;
        for (int32_t r = 0; r < rows; ++r) {
            ZE_SHAPE f = nullptr;
            EXPECT_EQ(ZES_shape_create(s->layer->coordref, &f), 0);
            const int grc = db_sqltype_get_feature(s, r, f);
            std::string& v = out[ids[size_t(r)]];
            if (grc != 0)
                v = "rc=" + std::to_string(grc);
            else if (x->null_geometry)
                v = "NULL";
            else
                v = sdoFeatTestCompOf(f);
            ZES_shape_free(f);
        }
        if (rc == 1403)
            break;
        rc = db_sda_fetch(&sda.d, uint32_t(x->rows));
    }
    EXPECT_EQ(rc, 1403);
    return out;
}

struct SdoFeatures : ::testing::Test {
    CatalogLayer c;
    void SetUp() override {
        ORA_NEED_PG();
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"));
        // The fetch-buffer pools the instance open makes.
        ASSERT_EQ(db_buffer_pool_heads_alloc(c.get()), 0);
        pools = true;
    }
    bool pools = false;
    void TearDown() override {
        if (pools)
            db_buffer_pools_free(c.get(), nullptr);
        if (oratest::PgTestDb::get().ok)
            startWithout({"TABLE zel.sdo_feat"});
    }
};

} // namespace

TEST_F(SdoFeatures, StreetsAndCountriesComeBackAsTheyWentIn) {
    const struct {
        const char* file;
        size_t count;
    } sets[] = {{"streets/tl_2024_30059_addrfeat.shp", 666},
                {"natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp", 177}};
    const struct {
        const char* name;
        ULONG flags;
    } dims[] = {{"2D", 0}, {"Z", kZ}, {"M", kM}, {"ZM", kZ | kM}};
    for (const auto& set : sets) {
        const std::vector<shptest::Shape> shapes = shptest::readShapes(dataFile(set.file));
        ASSERT_EQ(shapes.size(), set.count);
        for (const auto& dim : dims) {
            SCOPED_TRACE(std::string(set.file) + " " + dim.name);
            _ZE_LayerRecord* layer = sdoLayer(c, dim.flags);
            ASSERT_NE(layer, nullptr);
            std::vector<SdoFeatTestFeature> features;
            std::vector<ZE_SHAPE> in;
            for (size_t i = 0; i < shapes.size(); ++i) {
                // Every seventh row has no shape.
                if (i % 7 == 3) {
                    in.push_back(nullptr);
                    continue;
                }
                features.push_back(sdoFeatTestFeatureOf(layer->coordref, shapes[i], layer->eflags));
                in.push_back(features.back().f);
            }
            {
                SdoFeatTestStream st(c.get(), layer, 40);
                ASSERT_EQ(sdoFeatTestStore(st.s, in), 0);
            }
            EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_feat WHERE shape IS NULL"),
                      std::to_string((shapes.size() + 3) / 7));
            SdoFeatTestStream st(c.get(), layer, 33);
            const std::map<int32_t, std::string> got = fetchAll(st.s);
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
            if (dim.flags == (kZ | kM)) {
                // The older releases read the collections entry by entry.
                c->sdo_release = 12;
                SdoFeatTestStream old(c.get(), layer, 33);
                const std::map<int32_t, std::string> again = fetchAll(old.s);
                c->sdo_release = 0;
                EXPECT_TRUE(again == got);
            }
            if (dim.flags == 0 && set.count == 177) {
                // PostGIS reads the same areas from the stored values.
                double want = 0;
                for (const SdoFeatTestFeature& f : features)
                    want += f.area;
                const double area = std::stod(
                    one("SELECT sum(public.st_area(mdsys.sdo_geom(shape))) FROM zel.sdo_feat"));
                EXPECT_NEAR(area, want, 1e-9 * want);
            }
        }
    }
}

TEST_F(SdoFeatures, AnUpdatedShapeReadsAsItsNewValue) {
    _ZE_LayerRecord* layer = sdoLayer(c, 0);
    ASSERT_NE(layer, nullptr);
    std::vector<SdoFeatTestFeature> f =
        firstFeatures(layer, "natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp", 3);
    ASSERT_EQ(f.size(), 3u);
    {
        SdoFeatTestStream st(c.get(), layer, 10);
        ASSERT_EQ(sdoFeatTestStore(st.s, {f[0].f, f[1].f}), 0);
        // Row 1 takes the third shape, row 0 loses its shape.
        ASSERT_EQ(db_sqltype_allocate_buffers(st.s), 0);
        SdoFeatTestSda up(c.get());
        up.d.nbnd_cols = 2;
        WCHAR set[64];
        ZES_wstrcpy(set, u"UPDATE ZEL.SDO_FEAT SET shape = ");
        db_sqltype_add_update_stmt(st.s, set, 64);
        const std::u16string sql = std::u16string(set) + u" WHERE id = :id";
        ASSERT_EQ(db_sda_prepare_stmt(&up.d, sql.c_str()), 0);
        int32_t ids[2] = {1, 0};
        ASSERT_EQ(db_sda_bind_by_name(&up.d, ":id", ids, 4, 3, nullptr, nullptr), 0);
        ASSERT_EQ(db_sqltype_bind_columns2(st.s, &up.d), 0);
        ASSERT_EQ(db_sqltype_buffer_feature(st.s, f[2].f, 0), 0);
        db_sqltype_set_indicator2(st.s, -1, 1);
        ASSERT_EQ(db_sda_execute_stmt(&up.d, 2, 0), 0);
        ASSERT_EQ(db_transaction_commit(c.get()), 0);
    }
    SdoFeatTestStream st(c.get(), layer, 10);
    const auto got = fetchAll(st.s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got.at(0), "NULL");
    EXPECT_EQ(got.at(1), f[2].comp);
    // The stream's own select of the spatial column reads the same values.
    SdoFeatTestStream own(c.get(), layer, 10);
    ASSERT_EQ(db_sqltype_prepare_feature_query(own.s), 0);
    DB_SDA_DEF* q = &own.s->spatial_sda[0];
    ASSERT_EQ(db_sda_execute_and_fetch(q, 10), 1403);
    ASSERT_EQ(q->rpc, 2);
    std::vector<std::string> values;
    for (int32_t r = 0; r < 2; ++r) {
        ZE_SHAPE shape = nullptr;
        ASSERT_EQ(ZES_shape_create(layer->coordref, &shape), 0);
        ASSERT_EQ(db_sqltype_get_feature(own.s, r, shape), 0);
        values.push_back(own.s->sdo->null_geometry ? "NULL" : sdoFeatTestCompOf(shape));
        ZES_shape_free(shape);
    }
    std::sort(values.begin(), values.end());
    std::vector<std::string> want = {"NULL", f[2].comp};
    std::sort(want.begin(), want.end());
    EXPECT_EQ(values, want);
    db_sda_free(q);
}

TEST_F(SdoFeatures, StoredValuesThatHoldNoShapeAreRefused) {
    _ZE_LayerRecord* layer = sdoLayer(c, 0);
    ASSERT_NE(layer, nullptr);
    // A NULL x ordinate, an element past its ordinates, an element of no
    // known kind; a value without point and elements is a nil shape.
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_feat VALUES "
                    "(1, mdsys.sdo_geometry(2002, NULL, NULL, '{1,2,1}', '{1,2,NULL,4}')), "
                    "(2, mdsys.sdo_geometry(2002, NULL, NULL, '{9,2,1}', '{1,2,3,4}')), "
                    "(3, mdsys.sdo_geometry(2003, NULL, NULL, '{1,77,1}', '{1,2,3,4,5,6}')), "
                    "(4, mdsys.sdo_geometry(2002, NULL, NULL, NULL, NULL)), "
                    "(5, mdsys.sdo_geometry(2001, NULL, mdsys.sdo_point_type(1, 2, NULL), NULL, "
                    "NULL))"));
    SdoFeatTestStream st(c.get(), layer, 10);
    const auto got = fetchAll(st.s, "ORDER BY id");
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got.at(1), "rc=-27");
    EXPECT_EQ(got.at(2), "rc=-27");
    EXPECT_EQ(got.at(3).rfind("rc=", 0), 0u) << got.at(3);
    EXPECT_EQ(got.at(4).rfind("rc=", 0), std::string::npos);
    EXPECT_EQ(got.at(5).rfind("rc=", 0), std::string::npos);
}

TEST_F(SdoFeatures, AnElementOfNoKnownKindIsLeftOutOnEveryRelease) {
    _ZE_LayerRecord* layer = sdoLayer(c, 0);
    ASSERT_NE(layer, nullptr);
    // Two lines with an element of etype 0 between them.
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_feat VALUES (1, mdsys.sdo_geometry(2006, NULL, NULL, "
                    "'{1,2,1,5,0,1,9,2,1}', '{0,0,1,1,5,5,6,6,10,10,11,11}'))"));
    SG_SHAPE sg = nullptr;
    ASSERT_EQ(SgShapeCreate(layer->coordref, &sg), 0);
    const SG_POINT pts[4] = {{0, 0}, {1, 1}, {10, 10}, {11, 11}};
    const int32_t parts[2] = {0, 2};
    ASSERT_EQ(SgShapeGenerateLine(4, 2, parts, pts, nullptr, nullptr, sg), 0);
    ZE_SHAPE want = nullptr;
    ASSERT_EQ(ZES_shape_create(layer->coordref, &want), 0);
    ASSERT_EQ(ZES_shape_from_sg(sg, want), 0);
    SgShapeFree(sg);
    ASSERT_EQ(ZES_comp_feature_alloc(want, want->numofpts, LONG(layer->eflags), 0), 0);
    ASSERT_EQ(ZES_feature_compress(want, LONG(layer->eflags)), 0);
    const std::string comp = sdoFeatTestCompOf(want);
    ZES_shape_free(want);
    for (int release : {12, 14}) {
        SCOPED_TRACE(release);
        c->sdo_release = release;
        SdoFeatTestStream st(c.get(), layer, 5);
        const auto got = fetchAll(st.s);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got.at(1), comp);
    }
    c->sdo_release = 0;
}

// A fetched line with a circular arc comes back densified, with its
// undensified form (the curve) kept as the feature's CAD payload, tagged
// "CaD"; on a layer with CAD the compressed feature carries it. A straight
// line has no CAD payload.
TEST_F(SdoFeatures, AFetchedCurveKeepsItsUndensifiedFormAsCad) {
    _ZE_LayerRecord* layer = sdoLayer(c, 0x400000);
    ASSERT_NE(layer, nullptr);
    // Row 1: an arc from (0, 0) through (5, 5) to (10, 0); row 2: a line.
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_feat VALUES (1, mdsys.sdo_geometry(2002, NULL, NULL, "
                    "'{1,2,2}', '{0,0,5,5,10,0}')), (2, mdsys.sdo_geometry(2002, NULL, NULL, "
                    "'{1,2,1}', '{0,0,5,5,10,0}'))"));
    SdoFeatTestStream st(c.get(), layer, 5);
    _DB_StreamRecord* s = st.s;
    ASSERT_EQ(db_sqltype_allocate_define_buffers(s), 0);
    SdoFeatTestSda sda(s->conn);
    sda.d.ndfn_cols = 2;
    ASSERT_EQ(db_sda_prepare_stmt(&sda.d, u"SELECT id, shape FROM ZEL.SDO_FEAT ORDER BY id"), 0);
    std::vector<int32_t> ids(size_t(s->sdo->rows));
    ASSERT_EQ(db_sda_define_by_pos(&sda.d, 1, ids.data(), 4, 3, nullptr, nullptr, nullptr), 0);
    ASSERT_EQ(db_sqltype_define_columns(s, &sda.d, 2), 0);
    ASSERT_EQ(db_sda_execute_and_fetch(&sda.d, uint32_t(s->sdo->rows)), 1403);
    ASSERT_EQ(sda.d.rpc, 2);
    for (int32_t r = 0; r < 2; ++r) {
        SCOPED_TRACE("row " + std::to_string(ids[size_t(r)]));
        ZE_SHAPE f = nullptr;
        ASSERT_EQ(ZES_shape_create(layer->coordref, &f), 0);
        ASSERT_EQ(db_sqltype_get_feature(s, r, f), 0);
        if (ids[size_t(r)] == 1) {
            EXPECT_GT(f->numofpts, 3) << "the arc is densified";
            ASSERT_NE(f->cad, nullptr);
            EXPECT_EQ(std::string(f->cad->tag), "CaD");
            ASSERT_GT(f->cad->length, 44);
            EXPECT_EQ(
                std::string(reinterpret_cast<const char*>(f->cad->data), size_t(f->cad->length)),
                std::string(reinterpret_cast<const char*>(s->sdo->shape_buffer),
                            size_t(f->cad->length)));
            // The compressed feature carries the payload on to the client.
            ZE_SHAPE back = nullptr;
            ASSERT_EQ(ZES_shape_create(layer->coordref, &back), 0);
            const LONG n = ZES_get_compressed_buffer_size(f);
            ASSERT_GT(n, 0);
            ASSERT_EQ(ZES_comp_feature_alloc_by_size(back, LONG(layer->eflags), n), 0);
            std::memcpy(back->comp, f->comp, size_t(n));
            back->numofpts = f->numofpts;
            back->entity = f->entity;
            ASSERT_EQ(ZES_cad_create(&back->cad), 0);
            ASSERT_EQ(ZES_feature_uncompress(0, back, layer), 0);
            ASSERT_EQ(back->cad->length, f->cad->length);
            EXPECT_EQ(std::memcmp(back->cad->data, f->cad->data, size_t(f->cad->length)), 0);
            ZES_shape_free(back);
            // Written again, the feature's arc is an arc in the new row (its
            // three ordinates, as an arc element alone or in a compound line),
            // not the densified vertices.
            SdoFeatTestStream w(c.get(), layer, 5);
            ASSERT_EQ(sdotest::storeShapes(w.s, {f},
                                           u"INSERT INTO ZEL.SDO_FEAT (id, shape) VALUES (:id, "
                                           u":sdo1)",
                                           3),
                      0);
            EXPECT_TRUE(raw("DO $$BEGIN IF NOT EXISTS (SELECT 1 FROM zel.sdo_feat WHERE id = 3 "
                            "AND (shape).sdo_gtype = 2002 AND (shape).sdo_elem_info::text IN "
                            "('{1,2,2}', '{1,4,1,1,2,2}') AND (shape).sdo_ordinates::text = "
                            "'{0,0,5,5,10,0}') THEN "
                            "RAISE EXCEPTION 'row 3 is not the arc: %', (SELECT shape::text FROM "
                            "zel.sdo_feat WHERE id = 3); END IF; END$$"));
        } else {
            EXPECT_EQ(f->numofpts, 3);
            EXPECT_EQ(f->cad, nullptr);
        }
        ZES_shape_free(f);
    }
}

TEST_F(SdoFeatures, TheInsertStreamWritesTheShapesIntoTheRows) {
    _ZE_LayerRecord* layer = sdoLayer(c, 0);
    ASSERT_NE(layer, nullptr);
    std::vector<SdoFeatTestFeature> f =
        firstFeatures(layer, "streets/tl_2024_30059_addrfeat.shp", 60);
    ASSERT_EQ(f.size(), 60u);
    for (int buffered : {0, 1}) {
        SCOPED_TRACE(buffered);
        ASSERT_TRUE(raw("DELETE FROM zel.sdo_feat"));
        {
            SdoFeatTestStream st(c.get(), layer, 25);
            ZE_REGINFO reg{};
            reg.id = 7;
            reg.flags = 0x4; // the table has a layer
            ZES_wstrcpy(reg.owner, u"ZEL");
            ZES_wstrcpy(reg.table, u"SDO_FEAT");
            std::u16string n1 = u"ID", n2 = u"SHAPE";
            WCHAR* names[2] = {n1.data(), n2.data()};
            ASSERT_EQ(
                DB_stream_init_insert_table(st.s, u"ZEL.SDO_FEAT", &reg, 0, 2, names, nullptr), 0);
            const ZE_COLUMN_DEFW defs[2] = {edittest::columnDef("ID", ZE_INT32_TYPE, 4),
                                            edittest::columnDef("SHAPE", ZE_SHAPE_TYPE, 0)};
            ASSERT_EQ(DB_stream_init_array_insert(st.s, 2, defs, buffered), 0);
            for (size_t i = 0; i < f.size() + 1; ++i) {
                // The last row has no shape.
                int32_t id = int32_t(i);
                int16_t ind[2] = {2, int16_t(i < f.size() ? 2 : 1)};
                void* values[2] = {&id, i < f.size() ? f[i].f : nullptr};
                ASSERT_EQ(DB_stream_execute_insert_table(st.s, ind, values, buffered, 0), 0) << i;
            }
            ASSERT_EQ(DB_stream_flush_buffered_inserts(st.s), 0);
            ASSERT_EQ(db_transaction_commit(c.get()), 0);
        }
        SdoFeatTestStream st(c.get(), layer, 25);
        const auto got = fetchAll(st.s);
        ASSERT_EQ(got.size(), f.size() + 1);
        size_t same = 0;
        for (size_t i = 0; i < f.size(); ++i)
            same += got.at(int32_t(i)) == f[i].comp ? 1 : 0;
        EXPECT_EQ(same, f.size());
        EXPECT_EQ(got.at(int32_t(f.size())), "NULL");
    }
}

TEST(SdoAnnoCadColumns, TheListIsExtendedOnlyWhereTheLayerNeedsBothColumns) {
    _ZE_LayerRecord layer{};
    ZES_wstrcpy(layer.spatial_column, u"SHAPE");
    _DB_StreamRecord stream{};
    stream.layer = &layer;
    const struct {
        ULONG flags;
        std::vector<std::u16string> names;
        int32_t spatial, cad, text, appended;
    } cases[] = {
        // No annotation or CAD: only the spatial column is found.
        {0x8000000, {u"NAME", u"zel.t.shape"}, 1, -1, -1, 0},
        // CAD: the list is extended by the CAD column.
        {0x8000000 | 0x400000, {u"NAME", u"\"SHAPE\""}, 1, 2, -1, 3},
        // Annotation: by both columns.
        {0x8000000 | 0x200000, {u"SHAPE", u"NAME"}, 0, 2, 3, 4},
        // The list names one of them already: nothing is added.
        {0x8000000 | 0x200000, {u"SHAPE", u"ze_anno_text"}, 0, -1, 1, 0},
        // Without the spatial column, or with bit 0x20: nothing is added.
        {0x8000000 | 0x200000, {u"NAME"}, -1, -1, -1, 0},
        {0x8000000 | 0x200000 | 0x20, {u"SHAPE"}, 0, -1, -1, 0},
    };
    int row = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(row++);
        layer.eflags = k.flags;
        std::vector<const WCHAR*> names;
        for (const auto& n : k.names)
            names.push_back(n.c_str());
        ASSERT_EQ(db_sqltype_set_annocad_info(&stream, names.data(), int32_t(names.size())), 0);
        EXPECT_EQ(stream.sdo->spatial_position, k.spatial);
        EXPECT_EQ(stream.sdo->cad_position, k.cad);
        EXPECT_EQ(stream.sdo->text_position, k.text);
        EXPECT_EQ(stream.sdo->appended_count, k.appended);
        if (k.appended > 0) {
            EXPECT_EQ(stream.sdo->appended[size_t(k.cad)], u"ZE_ANNO_CAD_DATA");
            EXPECT_EQ(stream.sdo->appended[0], k.names[0]);
        }
    }
    delete stream.sdo;
}
