// A spatial table made with the database's own spatial type alone (the
// Natural Earth countries in its SDO_GEOMETRY column, its metadata row
// written by plain SQL), registered by the client's listing of all layers
// with automatic registration on, then searched through the client's
// streams: boxes that cover nothing, one country, many and the whole layer,
// and a country's shape by exact relations, reading ids and shapes or ids
// alone; the rows equal the shape library's answer over the same shapes, and
// every shape handed out equals the stored one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ClStreamFixture.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "sgshapeops.h"
#include "shapegeom.h"
#include "zel_conn.h"
#include "zelcoordref.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelshape.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clsdoquery {

const char16_t* const kTable = u"cl_sdoq";
const char16_t* const kColumn = u"shape";
const char16_t* const kMade = u"cl_sdoc";

std::string one(const std::string& sql) {
    std::vector<std::string> r = zelclient::rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

class ClSdoQuery : public ClStreamFixture {
  protected:
    LONG bufferBytes() const override { return 65536; }

    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        forget();
        saved_.keep();
    }
    // The countries' table, its rows and its metadata row by plain SQL.
    void discoveredTable() {
        ASSERT_EQ(run(u"CREATE TABLE cl_sdoq (id INTEGER NOT NULL, shape MDSYS.SDO_GEOMETRY)"), 0);
        // The countries as well-known text (a degree in a millionth).
        SG_COORDREF degrees = nullptr;
        ASSERT_EQ(SgCoordRefCreate(&degrees), 0);
        ASSERT_EQ(SgCoordRefSetXY(degrees, -400, -400, 1000000), 0);
        const std::vector<shptest::Shape> records = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        std::string values;
        for (const shptest::Shape& r : records) {
            SG_SHAPE g = srchtest::libraryShape(r, degrees);
            if (g == nullptr)
                continue;
            int32_t size = 0;
            EXPECT_EQ(SgShapeGetTextSize(g, &size), 0);
            std::string text(size_t(size), '\0');
            EXPECT_EQ(SgShapeToText(g, 0, size, &text[0]), 0);
            text.resize(std::strlen(text.c_str()));
            SgShapeFree(g);
            texts_.push_back(text);
            values += std::string(values.empty() ? "" : ",") + "(" + std::to_string(texts_.size()) +
                      ", mdsys.sdo_from_geom(public.st_geomfromtext('" + text + "'), NULL))";
        }
        SgCoordRefFree(degrees);
        ASSERT_GT(texts_.size(), 150u);
        ASSERT_TRUE(insttest::raw("INSERT INTO zel.cl_sdoq VALUES " + values));
        ASSERT_EQ(run(u"INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, "
                      u"SRID) VALUES ('CL_SDOQ', 'SHAPE', MDSYS.SDO_DIM_ARRAY("
                      u"MDSYS.SDO_DIM_ELEMENT('X', -180, 180, 0.0000005), "
                      u"MDSYS.SDO_DIM_ELEMENT('Y', -90, 90, 0.0000005)), NULL)"),
                  0);
    }
    void TearDown() override {
        for (SG_SHAPE g : shapes_)
            SgShapeFree(g);
        for (ZE_SHAPE s : filters_)
            ZE_shape_free(s);
        if (ref_ != nullptr)
            ZE_coordref_free(ref_);
        if (oratest::PgTestDb::get().ok) {
            forget();
            saved_.putBack();
        }
        ClStreamFixture::TearDown();
    }
    void forget() {
        insttest::raw("DELETE FROM zel.layers WHERE table_name = 'CL_SDOQ'");
        insttest::raw("DELETE FROM zel.geometry_columns WHERE f_table_name = 'CL_SDOQ'");
        insttest::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_SDOQ'");
        insttest::raw("DELETE FROM zel.column_registry WHERE table_name = 'CL_SDOQ'");
        insttest::raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CL_SDOQ'");
        insttest::raw("DROP TABLE IF EXISTS zel.cl_sdoq CASCADE");
        if (c_ != nullptr) {
            ZE_layer_deleteW(c_, kMade, kColumn);
            ZE_table_deleteW(c_, kMade);
        }
        insttest::raw(
            "DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CL_SDOC_MV'");
    }

    // The table kMade (ID) with a layer made in the geometry type, in a
    // millionth of a degree (ref_).
    void madeLayer(bool withCad = false) {
        ASSERT_EQ(ZE_coordref_create(&ref_), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref_, -400, -400, 1000000), 0);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, kMade, 1, defs, nullptr), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref_, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kMade, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x10 | 0x40000), 0);
        EXPECT_EQ(ZE_layerinfo_set_storage_type(l, 0x8000000), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 1, 0, 0), 0);
        const ZE_ENVELOPE world{-180, -90, 180, 90};
        EXPECT_EQ(ZE_layerinfo_set_envelope(l, &world), 0);
        if (withCad) {
            EXPECT_EQ(ZE_layerinfo_set_cad(l, TRUE), 0);
        }
        const int rc = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(rc, 0);
    }

    // Registers the table through the listing on a new connection with
    // automatic registration on; the layer's coordinate reference into
    // ref_ and the library's shapes of the rows in it.
    ZE_CONNECTION registered() {
        EXPECT_TRUE(insttest::raw("DELETE FROM zel.server_config WHERE prop_name = "
                                  "'DISABLEAUTOREG'"));
        EXPECT_TRUE(
            insttest::raw("INSERT INTO zel.server_config VALUES ('DISABLEAUTOREG', NULL, 0)"));
        ZE_CONNECTION d = connect();
        if (d == nullptr)
            return nullptr;
        ZE_LAYERINFO* list = nullptr;
        LONG count = 0;
        EXPECT_EQ(ZE_layer_get_info_list(d, &list, &count), 0);
        ZE_layer_free_info_list(count, list);
        ZE_LAYERINFO info = nullptr;
        EXPECT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
        EXPECT_EQ(ZE_layer_get_infoW(d, kTable, kColumn, info), 0);
        EXPECT_EQ(ZE_coordref_create(&ref_), 0);
        EXPECT_EQ(ZE_layerinfo_get_coordref(info, ref_), 0);
        ZE_layerinfo_free(info);
        for (const std::string& t : texts_) {
            SG_SHAPE g = nullptr;
            EXPECT_EQ(SgShapeCreate(ref_, &g), 0);
            EXPECT_EQ(SgShapeFromText(0, t.c_str(), g), 0) << t.substr(0, 60);
            shapes_.push_back(g);
        }
        return d;
    }

    ZE_SHAPE boxShape(const ZE_ENVELOPE& e) {
        ZE_SHAPE s = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
        EXPECT_EQ(ZE_shape_generate_rectangle(&e, s), 0);
        filters_.push_back(s);
        return s;
    }
    ZE_SHAPE copyOf(size_t row) {
        ZE_SHAPE s = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
        EXPECT_EQ(ZES_shape_from_sg(shapes_[row], s), 0);
        filters_.push_back(s);
        return s;
    }

    // The ids whose shapes the library relates to the filter shape by the
    // method as truth asks (envelope methods: the envelopes meet).
    std::set<LONG> bruteForce(ZE_SHAPE filter, LONG method, bool truth) {
        SG_SHAPE g = nullptr;
        EXPECT_EQ(SgShapeCreate(ref_, &g), 0);
        EXPECT_EQ(ZES_shape_to_sg(filter, g), 0);
        int64_t box[4] = {0, 0, 0, 0};
        EXPECT_EQ(SgsNvelop(g, box), 0);
        SG_SEARCH search = nullptr;
        if (method > SM_ENVP_BY_GRID) {
            EXPECT_EQ(SgSearchCreate(g, method, &search), 0);
        }
        std::set<LONG> ids;
        for (size_t i = 0; i < shapes_.size(); ++i) {
            bool related;
            if (method <= SM_ENVP_BY_GRID) {
                int64_t e[4] = {0, 0, 0, 0};
                EXPECT_EQ(SgsNvelop(shapes_[i], e), 0);
                related = !(e[0] > box[2] || e[1] > box[3] || e[2] < box[0] || e[3] < box[1]);
            } else {
                int32_t mask = 0, matrix[9] = {};
                const int rc = SgsSrchComp(search, shapes_[i], method, &mask, matrix, 0);
                EXPECT_TRUE(rc == SG_SUCCESS || rc == SG_FAILURE) << rc;
                related = rc == SG_SUCCESS;
            }
            if (related == truth)
                ids.insert(LONG(i + 1));
        }
        if (search != nullptr)
            SgSearchFree(search);
        SgShapeFree(g);
        return ids;
    }

    // The ids a search hands out on connection d (reading the shapes too
    // when asked: each equals the stored one); *rc 0 or the first failure.
    std::set<LONG> search(ZE_CONNECTION d, ZE_SHAPE filter, LONG method, bool truth,
                          bool withShapes, int* rc, const ZE_FILTER* also = nullptr) {
        return searchOf(d, kTable, filter, method, truth, withShapes, rc, also);
    }
    // With `also`, a second filter of the same table that each row must
    // meet as well.
    std::set<LONG> searchOf(ZE_CONNECTION d, const char16_t* table, ZE_SHAPE filter, LONG method,
                            bool truth, bool withShapes, int* rc, const ZE_FILTER* also = nullptr) {
        std::set<LONG> got;
        ZE_STREAM q = nullptr;
        *rc = ZE_stream_create(d, &q);
        const WCHAR* both[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(table)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ZE_FILTER f{};
        std::char_traits<char16_t>::copy(f.table, table, 8);
        std::char_traits<char16_t>::copy(f.column, kColumn, 6);
        f.filter_type = ZE_SHAPE_FILTER;
        f.shape = filter;
        f.method = method;
        f.truth = truth ? TRUE : FALSE;
        if (*rc == 0)
            *rc = ZE_stream_queryW(q, withShapes ? 2 : 1, both, &construct);
        ZE_FILTER both_filters[2] = {f, also != nullptr ? *also : f};
        if (*rc == 0)
            *rc = ZE_stream_set_spatial_constraintsW(q, order_, also != nullptr ? 1 : 0,
                                                     also != nullptr ? 2 : 1, both_filters);
        if (*rc == 0)
            *rc = ZE_stream_execute(q);
        while (*rc == 0 && (*rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            EXPECT_TRUE(got.insert(id).second) << "row " << id << " twice";
            if (withShapes && id >= 1 && size_t(id) <= shapes_.size()) {
                ZE_SHAPE s = nullptr;
                ZE_SHAPE stored = nullptr;
                EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
                EXPECT_EQ(ZE_shape_create(ref_, &stored), 0);
                EXPECT_EQ(ZE_stream_get_shape(q, 2, s), 0);
                EXPECT_EQ(ZES_shape_from_sg(shapes_[size_t(id - 1)], stored), 0);
                EXPECT_TRUE(ZE_shape_is_equal(stored, s)) << "row " << id;
                ZE_shape_free(s);
                ZE_shape_free(stored);
            }
        }
        if (*rc == ZE_FINISHED)
            *rc = 0;
        if (q != nullptr)
            ZE_stream_free(q);
        return got;
    }

    // A row of kMade as read: its shape, its number of points and its CAD
    // bytes (empty without).
    struct Read {
        LONG points = 0;
        std::string cad;
        ZE_SHAPE shape = nullptr;
    };
    // The rows of kMade a query reads in the state (-1: no state), within a
    // box when asked, by id.
    void readRows(ZE_INT64 state, bool boxed, std::map<LONG, Read>* out) {
        const WCHAR* cols[] = {u"ID", kColumn};
        WCHAR* tables[] = {const_cast<WCHAR*>(kMade)};
        ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
        ZE_STREAM q = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &q), 0);
        if (state >= 0) {
            ASSERT_EQ(ZE_stream_set_state64(q, state, 0, 0), 0);
        }
        ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
        if (boxed) {
            ZE_FILTER f{};
            std::char_traits<char16_t>::copy(f.table, kMade, 8);
            std::char_traits<char16_t>::copy(f.column, kColumn, 6);
            f.filter_type = ZE_SHAPE_FILTER;
            f.shape = boxShape({-1, -1, 11, 6});
            f.method = SM_ENVP;
            f.truth = TRUE;
            ASSERT_EQ(ZE_stream_set_spatial_constraintsW(q, 2, FALSE, 1, &f), 0);
        }
        ASSERT_EQ(ZE_stream_execute(q), 0);
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            Read r;
            EXPECT_EQ(ZE_shape_create(ref_, &r.shape), 0);
            filters_.push_back(r.shape);
            EXPECT_EQ(ZE_stream_get_shape(q, 2, r.shape), 0) << "row " << id;
            EXPECT_EQ(ZE_shape_get_num_points(r.shape, 0, 0, &r.points), 0);
            if (ZE_shape_has_cad(r.shape)) {
                ZE_CAD cad = nullptr;
                EXPECT_EQ(ZE_cad_create(&cad), 0);
                EXPECT_EQ(ZE_shape_get_cad(r.shape, cad), 0);
                r.cad.assign(reinterpret_cast<const char*>(cad->data), size_t(cad->length));
                ZE_cad_free(cad);
            }
            EXPECT_TRUE(out->emplace(id, r).second) << "row " << id << " twice";
        }
        EXPECT_EQ(rc, ZE_FINISHED);
        ZE_stream_free(q);
    }

    AutoRegSetting saved_;
    std::vector<std::string> texts_; // row i + 1
    std::vector<SG_SHAPE> shapes_;   // row i + 1, in the layer's reference
    std::vector<ZE_SHAPE> filters_;
    ZE_COORDREF ref_ = nullptr;
    SHORT order_ = 2; // the search order the searches ask for
};

std::string idsText(const std::set<LONG>& ids) {
    std::string t;
    for (LONG i : ids)
        t += std::to_string(i) + " ";
    return t;
}

TEST_F(ClSdoQuery, ADiscoveredLayerIsSearchedThroughTheClient) {
    ASSERT_NO_FATAL_FAILURE(discoveredTable());
    ZE_CONNECTION d = registered();
    ASSERT_NE(d, nullptr);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_SDOQ'"), "1");
    // A country with neighbours.
    size_t land = 0;
    for (size_t i = 0; i < shapes_.size() && land == 0; ++i) {
        ZE_SHAPE c = nullptr;
        ASSERT_EQ(ZE_shape_create(ref_, &c), 0);
        ASSERT_EQ(ZES_shape_from_sg(shapes_[i], c), 0);
        if (bruteForce(c, SM_AI, true).size() >= 3)
            land = i;
        ZE_shape_free(c);
    }
    ASSERT_GT(land, 0u);
    struct Case {
        const char* what;
        ZE_SHAPE filter;
        LONG method;
        bool truth;
        size_t at_least;
    } cases[] = {
        {"nothing", boxShape({-140.5, -50.5, -139.5, -49.5}), SM_ENVP, true, 0},
        {"one country", boxShape({-52.1, -10.1, -51.9, -9.9}), SM_AI, true, 1},
        {"many countries", boxShape({-20.0003, -10.0007, 40.0011, 50.0013}), SM_ENVP, true, 40},
        {"many countries, interiors", boxShape({-20.0003, -10.0007, 40.0011, 50.0013}), SM_AI, true,
         40},
        {"the whole layer", boxShape({-180, -90, 180, 90}), SM_ENVP, true, texts_.size()},
        {"a country's neighbours", copyOf(land), SM_AI, true, 2},
        {"within a country", copyOf(land), SM_SC, true, 0},
        {"containing a country", copyOf(land), SM_PC, true, 1},
    };
    for (const Case& k : cases) {
        const std::set<LONG> want = bruteForce(k.filter, k.method, k.truth);
        EXPECT_GE(want.size(), k.at_least) << k.what;
        for (bool withShapes : {true, false}) {
            SCOPED_TRACE(std::string(k.what) + (withShapes ? ", ids and shapes" : ", ids"));
            int rc = 0;
            const std::set<LONG> got = search(d, k.filter, k.method, k.truth, withShapes, &rc);
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(idsText(got), idsText(want));
        }
    }
    // Two filters: the countries whose interiors meet the box, but not the
    // neighbour country's.
    ZE_FILTER other{};
    std::char_traits<char16_t>::copy(other.table, kTable, 8);
    std::char_traits<char16_t>::copy(other.column, kColumn, 6);
    other.filter_type = ZE_SHAPE_FILTER;
    other.shape = copyOf(land);
    other.method = SM_AI;
    other.truth = FALSE;
    ZE_SHAPE area = boxShape({-20.0003, -10.0007, 40.0011, 50.0013});
    std::set<LONG> want;
    const std::set<LONG> outside = bruteForce(other.shape, SM_AI, false);
    for (LONG id : bruteForce(area, SM_AI, true))
        if (outside.count(id) != 0)
            want.insert(id);
    // In each search order.
    for (SHORT order : {SHORT(2), SHORT(1), SHORT(3)}) {
        SCOPED_TRACE(order);
        order_ = order;
        int rc = 0;
        const std::set<LONG> got = search(d, area, SM_AI, true, true, &rc, &other);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(idsText(got), idsText(want));
    }
    ZE_connection_free(d);
}

// A layer created in the geometry type through the client, filled through
// an insert stream and read back: every row with its shape, and a search.
TEST_F(ClSdoQuery, ALayerMadeInTheGeometryTypeIsFilledAndReadBack) {
    ASSERT_NO_FATAL_FAILURE(madeLayer());
    // The id column is the table's row id, which filters by id name.
    ASSERT_TRUE(insttest::raw("UPDATE zel.table_registry SET rowid_column = 'ID', object_flags = "
                              "object_flags::bigint | 1 WHERE table_name = 'CL_SDOC'"));
    EXPECT_EQ(one("SELECT data_type FROM information_schema.columns WHERE table_name = 'cl_sdoc' "
                  "AND column_name = 'shape'"),
              "USER-DEFINED");

    const std::vector<shptest::Shape> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    for (const shptest::Shape& r : records)
        if (SG_SHAPE g = srchtest::libraryShape(r, ref_))
            shapes_.push_back(g);
    ASSERT_GT(shapes_.size(), 150u);
    ASSERT_NO_FATAL_FAILURE(insertShapes(c_, kMade, kColumn, ref_, shapes_, 0, shapes_.size()));
    const WCHAR* cols[] = {u"ID", kColumn};
    EXPECT_EQ(one("SELECT count(*) FROM zel.cl_sdoc WHERE NOT (shape IS NULL)"),
              std::to_string(shapes_.size()));

    // Read back whole: every row with the shape written.
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    WCHAR* tables[] = {const_cast<WCHAR*>(kMade)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    std::set<LONG> ids, all;
    int rc = 0;
    while ((rc = ZE_stream_fetch(q)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
        ids.insert(id);
        ZE_SHAPE got = nullptr, written = nullptr;
        EXPECT_EQ(ZE_shape_create(ref_, &got), 0);
        EXPECT_EQ(ZE_shape_create(ref_, &written), 0);
        EXPECT_EQ(ZE_stream_get_shape(q, 2, got), 0);
        if (id >= 1 && size_t(id) <= shapes_.size()) {
            EXPECT_EQ(ZES_shape_from_sg(shapes_[size_t(id - 1)], written), 0);
            EXPECT_TRUE(ZE_shape_is_equal(written, got)) << "row " << id;
        }
        ZE_shape_free(got);
        ZE_shape_free(written);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    ZE_stream_free(q);
    for (size_t i = 0; i < shapes_.size(); ++i)
        all.insert(LONG(i + 1));
    EXPECT_EQ(ids, all);

    // Searched: the countries whose interiors meet a box.
    ZE_SHAPE box = boxShape({-20.0003, -10.0007, 40.0011, 50.0013});
    std::set<LONG> got = searchOf(c_, kMade, box, SM_AI, true, true, &rc);
    EXPECT_EQ(rc, 0);
    const std::set<LONG> want = bruteForce(box, SM_AI, true);
    EXPECT_GE(want.size(), 40u);
    EXPECT_EQ(idsText(got), idsText(want));

    // A second filter by the row id of a country in the box: the row's own
    // shape, read back by its id.
    const LONG row = *want.begin();
    ZE_FILTER byId{};
    std::char_traits<char16_t>::copy(byId.table, kMade, 8);
    std::char_traits<char16_t>::copy(byId.column, kColumn, 6);
    std::char_traits<char16_t>::copy(byId.id_table, kMade, 8);
    byId.filter_type = ZE_ID_FILTER;
    byId.id = row;
    byId.method = SM_AI;
    byId.truth = TRUE;
    got = searchOf(c_, kMade, box, SM_AI, true, false, &rc, &byId);
    EXPECT_EQ(rc, 0);
    std::set<LONG> near;
    const std::set<LONG> touching = bruteForce(copyOf(size_t(row - 1)), SM_AI, true);
    for (LONG id : want)
        if (touching.count(id) != 0)
            near.insert(id);
    EXPECT_TRUE(near.count(row) != 0);
    EXPECT_EQ(idsText(got), idsText(near));
}

// The multiversion view of a table whose layer keeps its shapes in the
// geometry type has a geometry metadata row of its own, the layer's row
// under the view's name with its first two dimensions named as a view's;
// the row goes with the view.
TEST_F(ClSdoQuery, AMultiversionViewOfALayerInTheGeometryTypeHasItsOwnMetadataRow) {
    ASSERT_NO_FATAL_FAILURE(madeLayer());
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c_, &reg, kMade, 1), 0);
    ZE_reginfo_free(reg);
    const std::string rowOfView =
        "SELECT sdo_diminfo::text FROM mdsys.sdo_geom_metadata_table WHERE sdo_owner = 'ZEL' "
        "AND sdo_table_name = 'CL_SDOC_MV' AND sdo_column_name = 'SHAPE'";
    insttest::raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CL_SDOC_MV'");
    ASSERT_EQ(ZE_table_create_mv_viewW(c_, kMade, u"cl_sdoc_mv"), 0);
    const std::string dims = one(rowOfView);
    EXPECT_NE(dims.find("_VelZEL IMV Table_"), std::string::npos) << dims;
    ASSERT_EQ(ZE_table_delete_mv_viewW(c_, kMade), 0);
    EXPECT_EQ(one(rowOfView), "<none>");
    reg = nullptr;
    EXPECT_EQ(zelclient::setMultiversion(c_, &reg, kMade, 0), 0);
    ZE_reginfo_free(reg);
}

} // namespace clsdoquery

namespace clsdoquery {

// A stream's invalid-shape mode through the client: a stored shape that
// fails the shape library's check ends a fetch with the check's code (here
// a ring that crosses itself: -152, "Polygon shell has no area"); in the
// invalid-shape mode its row comes back and its shape reads as -27
// ("Invalid shape") while the sound shapes read as stored; the mode is
// turned off again the same way. Edit streams have no such mode (-128).
TEST_F(ClSdoQuery, AnInvalidShapeIsReadOnlyInTheInvalidShapeMode) {
    ASSERT_NO_FATAL_FAILURE(madeLayer());
    // Row 1 a square, row 2 a ring that crosses itself.
    ASSERT_TRUE(insttest::raw(
        "INSERT INTO zel.cl_sdoc (id, shape) VALUES (1, mdsys.sdo_from_geom(public.st_"
        "geomfromtext('POLYGON((10 10, 11 10, 11 11, 10 11, 10 10))'), NULL)), (2, "
        "mdsys.sdo_from_geom(public.st_geomfromtext('POLYGON((20 20, 21 21, 21 20, 20 21, 20 "
        "20))'), NULL))"));
    ZE_SHAPE square = boxShape({10, 10, 11, 11});
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &q), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    WCHAR* tables[] = {const_cast<WCHAR*>(kMade)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    for (BOOL mode : {FALSE, TRUE, FALSE}) {
        SCOPED_TRACE(mode ? "invalid shapes read" : "invalid shapes refused");
        ASSERT_EQ(ZE_stream_queryW(q, 2, cols, &construct), 0);
        EXPECT_EQ(ZE_stream_set_invalidshape_mode(q, mode), 0);
        BOOL seen = 7;
        EXPECT_EQ(ZE_stream_get_invalidshape_mode(q, &seen), 0);
        EXPECT_EQ(seen, mode);
        ASSERT_EQ(ZE_stream_execute(q), 0);
        std::map<LONG, int> shape_rc;
        int rc = 0;
        while ((rc = ZE_stream_fetch(q)) == 0) {
            LONG id = 0;
            EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
            ZE_SHAPE s = nullptr;
            EXPECT_EQ(ZE_shape_create(ref_, &s), 0);
            shape_rc[id] = ZE_stream_get_shape(q, 2, s);
            if (id == 1) {
                EXPECT_TRUE(ZE_shape_is_equal(square, s));
            }
            ZE_shape_free(s);
        }
        if (mode) {
            EXPECT_EQ(rc, ZE_FINISHED);
            EXPECT_EQ(shape_rc, (std::map<LONG, int>{{1, 0}, {2, -27}}));
        } else {
            EXPECT_EQ(rc, -152);
        }
        ASSERT_EQ(ZE_stream_close(q, TRUE), 0);
    }
    // An insert stream has no such mode.
    const WCHAR* id_only[] = {u"ID"};
    ASSERT_EQ(ZE_stream_insert_tableW(q, kMade, 1, id_only), 0);
    EXPECT_EQ(ZE_stream_set_invalidshape_mode(q, TRUE), -128);
    ZE_stream_free(q);
}

} // namespace clsdoquery

namespace clsdoquery {

// A layer with CAD made in the geometry type through the client, whose row
// 1 holds a circular arc and row 2 a straight line of three points: the arc
// comes back densified, with its curve as the shape's CAD data, from a query
// of the rows and from a box search alike, and the line without CAD. The
// arc's shape written back through an insert stream (row 3) and an update
// stream (over row 2) is stored as the arc again: a compound line of one
// arc element of its three points, not the vertices of the densified line;
// both read back as row 1 does.
TEST_F(ClSdoQuery, AnArcKeepsItsCurveAsCadThroughQueriesSearchesAndWrites) {
    ASSERT_NO_FATAL_FAILURE(madeLayer(true));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.cl_sdoc (id, shape) VALUES (1, "
                              "mdsys.sdo_geometry(2002, NULL, NULL, '{1,2,2}', "
                              "'{0,0,5,5,10,0}')), (2, mdsys.sdo_geometry(2002, NULL, NULL, "
                              "'{1,2,1}', '{0,0,5,5,10,1}'))"));
    const WCHAR* cols[] = {u"ID", kColumn};
    std::map<LONG, Read> queried, searched;
    ASSERT_NO_FATAL_FAILURE(readRows(-1, false, &queried));
    ASSERT_NO_FATAL_FAILURE(readRows(-1, true, &searched));
    for (const auto* rows : {&queried, &searched}) {
        ASSERT_EQ(rows->size(), 2u);
        const Read& arc = rows->at(1);
        const Read& line = rows->at(2);
        EXPECT_GT(arc.points, 3) << "the arc is densified";
        EXPECT_FALSE(arc.cad.empty()) << "the arc keeps its curve";
        EXPECT_EQ(line.points, 3);
        EXPECT_TRUE(line.cad.empty());
    }
    EXPECT_EQ(queried.at(1).cad, searched.at(1).cad);

    // Written back: row 3 inserted and row 2 updated with the arc's shape.
    ZE_SHAPE arc = queried.at(1).shape;
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_insert_tableW(s, kMade, 2, cols), 0);
    LONG three = 3;
    ASSERT_EQ(ZE_stream_set_integer(s, 1, &three), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 2, arc), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ASSERT_EQ(ZE_stream_close(s, TRUE), 0);
    const WCHAR* shapeOnly[] = {kColumn};
    ASSERT_EQ(ZE_stream_update_tableW(s, kMade, 1, shapeOnly, u"ID = 2"), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 1, arc), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_stream_free(s);
    EXPECT_EQ(
        zelclient::rows("SELECT id || ' ' || (shape).sdo_gtype || ' ' || "
                        "(shape).sdo_elem_info::text || ' ' || "
                        "array_length((shape).sdo_ordinates, 1) FROM zel.cl_sdoc ORDER BY id"),
        (std::vector<std::string>{"1 2002 {1,2,2} 6", "2 2002 {1,4,1,1,2,2} 6",
                                  "3 2002 {1,4,1,1,2,2} 6"}));
    std::map<LONG, Read> again;
    ASSERT_NO_FATAL_FAILURE(readRows(-1, true, &again));
    ASSERT_EQ(again.size(), 3u);
    for (LONG id : {2, 3}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(again.at(id).points, again.at(1).points);
        EXPECT_EQ(again.at(id).cad, again.at(1).cad);
        EXPECT_TRUE(ZE_shape_is_equal(again.at(id).shape, again.at(1).shape));
    }
}

} // namespace clsdoquery

namespace clsdoquery {

// The arc in a state of the multiversioned table: inserted as a new row and
// written over the straight line, both stored in the state's rows as arcs;
// a query and a box search in the state read them with the curve as CAD,
// the base state still reads the line without CAD and not the new row.
TEST_F(ClSdoQuery, AnArcWrittenInAStateIsAnArcThereAndTheBaseKeepsItsLine) {
    ASSERT_NO_FATAL_FAILURE(madeLayer(true));
    ASSERT_TRUE(insttest::raw("INSERT INTO zel.cl_sdoc (id, shape) VALUES (1000, "
                              "mdsys.sdo_geometry(2002, NULL, NULL, '{1,2,2}', "
                              "'{0,0,5,5,10,0}')), (1001, mdsys.sdo_geometry(2002, NULL, NULL, "
                              "'{1,2,1}', '{0,0,5,5,10,1}'))"));
    std::map<LONG, Read> before;
    ASSERT_NO_FATAL_FAILURE(readRows(-1, false, &before));
    ASSERT_EQ(before.size(), 2u);
    ASSERT_FALSE(before.at(1000).cad.empty());
    ZE_SHAPE arc = before.at(1000).shape;
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(zelclient::setMultiversion(c_, &reg, kMade, 1), 0);
    ZE_STATEINFO *in = nullptr, *made = nullptr;
    ASSERT_EQ(ZE_stateinfo_create(&in), 0);
    ASSERT_EQ(ZE_stateinfo_create(&made), 0);
    ZE_INT64 state = -1;
    ASSERT_EQ(ZE_state_create64(c_, in, 0, made), 0);
    ASSERT_EQ(ZE_stateinfo_get_id64(made, &state), 0);
    ZE_stateinfo_free(in);
    ZE_stateinfo_free(made);

    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    const WCHAR* shapeOnly[] = {kColumn};
    ASSERT_EQ(ZE_stream_insert_tableW(s, kMade, 1, shapeOnly), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 1, arc), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    LONG added = 0;
    ASSERT_EQ(ZE_stream_last_inserted_row_id(s, &added), 0);
    ZE_stream_free(s);
    ASSERT_EQ(ZE_stream_create(c_, &s), 0);
    ASSERT_EQ(ZE_stream_set_state64(s, state, 0, 0), 0);
    ASSERT_EQ(ZE_stream_update_tableW(s, kMade, 1, shapeOnly, u"ID = 1001"), 0);
    ASSERT_EQ(ZE_stream_set_shape(s, 1, arc), 0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    ZE_stream_free(s);

    const std::string adds =
        "zel.a" + one("SELECT registration_id FROM zel.table_registry WHERE table_name = "
                      "'CL_SDOC'");
    EXPECT_EQ(zelclient::rows("SELECT (shape).sdo_elem_info::text || ' ' || "
                              "array_length((shape).sdo_ordinates, 1) FROM " +
                              adds + " ORDER BY id"),
              (std::vector<std::string>{"{1,4,1,1,2,2} 6", "{1,4,1,1,2,2} 6"}));
    for (bool boxed : {false, true}) {
        SCOPED_TRACE(boxed ? "box search" : "query");
        std::map<LONG, Read> inState, inBase;
        ASSERT_NO_FATAL_FAILURE(readRows(state, boxed, &inState));
        ASSERT_NO_FATAL_FAILURE(readRows(0, boxed, &inBase));
        ASSERT_EQ(inState.size(), 3u);
        for (LONG id : {LONG(1001), added}) {
            SCOPED_TRACE(id);
            ASSERT_EQ(inState.count(id), 1u);
            EXPECT_EQ(inState.at(id).cad, before.at(1000).cad);
            EXPECT_TRUE(ZE_shape_is_equal(inState.at(id).shape, arc));
        }
        ASSERT_EQ(inBase.size(), 2u);
        EXPECT_TRUE(inBase.at(1001).cad.empty());
        EXPECT_EQ(inBase.at(1001).points, 3);
        EXPECT_FALSE(inBase.at(1000).cad.empty());
    }

    const std::string id = std::to_string(state);
    insttest::raw("DELETE FROM zel.mvtables_modified WHERE state_id = " + id);
    insttest::raw("DELETE FROM zel.state_lineages WHERE lineage_name = " + id);
    insttest::raw("DELETE FROM zel.states WHERE state_id = " + id);
    EXPECT_EQ(zelclient::setMultiversion(c_, &reg, kMade, 0), 0);
    ZE_reginfo_free(reg);
}

} // namespace clsdoquery
