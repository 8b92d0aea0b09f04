// Query streams over a layer kept in an SDO_GEOMETRY column, loaded with the
// Natural Earth countries: a query of the business and shape columns returns
// every row with the shape that was stored (a NULL shape as NULL), in
// batches smaller than the table; searches with business columns (the shape
// read or not, with a where clause) hand out the rows a brute force of the
// shape library finds, for boxes of nothing, one feature, many and the whole
// layer and for a shape, by each method.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SdoRowsTestEnv.h"
#include "SearchTestEnv.h"
#include "dbparams.h"
#include "dbs_registry.h"
#include "dbsdo_feat.h"
#include "dbtrans_io.h"
#include "zelrow.h"

using namespace insttest;

namespace sdoquery_test {

constexpr ULONG kSdo = 0x8000000;
constexpr ULONG kEntities = 0x4 | 0x8 | 0x10 | 0x40000;

// The countries in ZEL.SDO_QRY, row 3 without a shape; the layer keeps the
// library shapes (row 3's an empty one) for the brute force.
struct CountriesLayer {
    srchtest::SearchLayer l;
    std::map<int32_t, std::string> stored; // object id: compressed feature, "" NULL
    std::unique_ptr<srchtest::BufferPools> pools;

    void load() {
        using namespace srchtest;
        CatalogLayer& c = l.c;
        ASSERT_TRUE(connectUser(c, "zel"));
        ASSERT_NO_FATAL_FAILURE(layerTables(c));
        ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"));
        pools = std::make_unique<BufferPools>(c.get());
        startWithout({"TABLE zel.sdo_qry"});
        ASSERT_EQ(as(c, "CREATE TABLE sdo_qry (objectid INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
        ASSERT_EQ((layerRow(4, "ZEL", "SDO_QRY", "SHAPE", long(kSdo | kEntities), 0, 0, "NULL",
                            "NULL, NULL")),
                  0);
        ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l.layer), 0);
        c->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
        const std::vector<ShapeRecord> records = shptest::readShapes(
            shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
        std::vector<ZE_SHAPE> features;
        for (const ShapeRecord& r : records) {
            SG_SHAPE g = libraryShape(r, l.layer->coordref);
            if (g == nullptr)
                continue;
            const int32_t id = int32_t(features.size() + 1);
            if (id == 3) {
                // No shape: found by nothing.
                SgShapeMakeNil(g);
                l.shapes.push_back(g);
                l.envelopes.push_back({INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN});
                features.push_back(nullptr);
                stored[id] = "";
                continue;
            }
            ZE_SHAPE z = engineShape(g, l.layer->coordref, kSdo | kEntities);
            l.shapes.push_back(g);
            l.envelopes.push_back({z->envelope[0], z->envelope[1], z->envelope[2], z->envelope[3]});
            stored[id] = srchtest::compressedBytes(z);
            features.push_back(z);
        }
        ASSERT_GT(features.size(), 150u);
        _DB_StreamRecord* w = nullptr;
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        ASSERT_EQ(DB_stream_init(&w, c.get(), c->session_user, label, spec), 0);
        w->layer = l.layer;
        EXPECT_EQ(
            sdotest::storeShapes(
                w, features, u"INSERT INTO ZEL.SDO_QRY (objectid, shape) VALUES (:id, :sdo1)", 1),
            0);
        DB_stream_free(w);
        std::free(w);
        for (ZE_SHAPE z : features)
            if (z != nullptr)
                ZES_shape_free(z);
    }
};

// A query stream of ZEL.SDO_QRY over the columns given.
struct QueryStream {
    _DB_StreamRecord* s = nullptr;
    _ZE_QueryInfo info;
    QueryStream(_DB_ConnectionRecord* conn, std::vector<std::u16string> columns,
                const char16_t* where = nullptr, int32_t rows = 0) {
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec = db_stream_spec_from_config(nullptr);
        if (rows > 0)
            spec.max_array_size = rows;
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label, spec), 0);
        srchtest::queryOf(&info, u"SDO_QRY", columns, where);
    }
    ~QueryStream() {
        DB_stream_free(s);
        std::free(s);
        ZES_queryinfo_clear(&info);
    }
    int start(const srchtest::Filter* f = nullptr, int method = 0, bool truth = true,
              const char* relation = nullptr, const int64_t* whole = nullptr) {
        int rc = srchtest::describedQuery(s, u"SDO_QRY", &info);
        if (rc == 0 && param_set) {
            param_value.value = &param;
            param_value.indicator = &param_ind;
            rc = DB_stream_set_parameter_info(s, 1, &param_desc, &param_value) == 1 ? 0 : -1;
        }
        if (rc == 0 && f != nullptr)
            rc = DB_stream_set_spatial_constraints(s, 1, f->handOver(method, truth, relation),
                                                   whole ? whole : f->envelope, 0);
        if (rc == 0)
            rc = DB_stream_execute_query(s, 0, 0, nullptr, nullptr);
        return rc;
    }
    // The rows by object id (the first column): the shape's compressed
    // feature ("" for NULL) when the query reads it, else "". *rc: the
    // last fetch's result.
    // A 32-bit integer parameter of the where clause, when param_set.
    bool param_set = false;
    LONG param = 0;
    SHORT param_ind = 2;
    ZES_PARAM_DESC param_desc{ZE_INT32_TYPE, 4};
    ZES_PARAM_VALUE param_value{};
    std::map<int32_t, int32_t> fids; // of the shapes of the last rows(), by object id
    std::map<int32_t, std::string> rows(int* rc) {
        fids.clear();
        std::map<int32_t, std::string> out;
        const bool shape = info.num_columns > 1;
        while (*rc == 0) {
            int32_t id = 0;
            ZE_SHAPE f = nullptr;
            EXPECT_EQ(ZES_shape_create(s->layer->coordref, &f), 0);
            void* values[2] = {&id, f};
            SHORT ind[2] = {0, 0};
            LONG masks[1] = {0};
            LONG row = 0;
            *rc = DB_stream_fetch_row(s, 0, values, ind, masks, &row);
            if (*rc == 0) {
                EXPECT_EQ(ind[0], 2);
                EXPECT_EQ(out.count(id), 0u) << "twice: " << id;
                out[id] = shape && ind[1] == 2 ? srchtest::compressedBytes(f) : std::string();
                fids[id] = int32_t(f->fid);
            }
            ZES_shape_free(f);
        }
        return out;
    }
};

TEST(SdoQuery, QueryStreamReturnsEveryRowWithTheShapeStored) {
    ORA_NEED_PG();
    CountriesLayer t;
    ASSERT_NO_FATAL_FAILURE(t.load());
    // Batches of 7 rows and of the configured size.
    for (int32_t rows : {7, 0}) {
        SCOPED_TRACE(rows);
        QueryStream q(t.l.c.get(), {u"OBJECTID", u"SHAPE"}, nullptr, rows);
        int rc = q.start();
        ASSERT_EQ(rc, 0) << q.s->xerr.ext_error;
        const auto got = q.rows(&rc);
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(got, t.stored);
        DB_stream_close(q.s, 1, 0);
    }
    // The shape alone, read again on the same stream.
    QueryStream q(t.l.c.get(), {u"SHAPE"});
    for (int pass = 0; pass < 2; ++pass) {
        int rc = q.start();
        ASSERT_EQ(rc, 0);
        size_t count = 0;
        while (rc == 0) {
            ZE_SHAPE f = nullptr;
            ASSERT_EQ(ZES_shape_create(q.s->layer->coordref, &f), 0);
            void* values[1] = {f};
            SHORT ind[1] = {0};
            rc = DB_stream_fetch_row(q.s, 0, values, ind, nullptr, nullptr);
            count += rc == 0 ? 1 : 0;
            ZES_shape_free(f);
        }
        EXPECT_EQ(rc, -4);
        EXPECT_EQ(count, t.stored.size());
        DB_stream_close(q.s, 0, 0);
    }
    startWithout({"TABLE zel.sdo_qry"});
}

TEST(SdoQuery, SearchesWithBusinessColumnsEqualTheBruteForce) {
    ORA_NEED_PG();
    using namespace srchtest;
    CountriesLayer t;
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
        int32_t above;    // the where clause keeps object ids above this
        bool all_methods; // else the box, interior and disjoint methods
    } forms[] = {
        {{u"OBJECTID", u"SHAPE"}, nullptr, 0, true},
        {{u"OBJECTID"}, nullptr, 0, false},
        {{u"OBJECTID", u"SDO_QRY.SHAPE"}, u"OBJECTID > 60", 60, false},
        {{u"OBJECTID", u"SHAPE"}, u"OBJECTID > ?", 90, false}, // the bound value
    };
    size_t found = 0;
    for (const Form& form : forms) {
        QueryStream q(l.c.get(), form.columns, form.where);
        if (form.where != nullptr &&
            std::u16string(form.where).find(u'?') != std::u16string::npos) {
            q.param_set = true;
            q.param = form.above;
            q.info.num_parameters = 1;
        }
        for (size_t b = 0; b < filters.size(); ++b)
            for (const SearchMethod& m : kSdoSearchMethods) {
                if (!form.all_methods && m.method != SM_ENVP && m.method != SM_AI)
                    continue;
                SCOPED_TRACE("form " + std::to_string(&form - forms) + ", filter " +
                             std::to_string(b) + ", method " + std::to_string(m.method) +
                             (m.truth ? "" : " not"));
                int rc = q.start(filters[b].get(), m.method, m.truth, m.relation,
                                 m.truth ? nullptr : whole.data());
                ASSERT_EQ(rc, 0) << q.s->xerr.ext_error;
                const auto got = q.rows(&rc);
                EXPECT_EQ(rc, -4);
                DB_stream_close(q.s, 1, 0);
                std::set<int32_t> ids;
                for (const auto& r : got) {
                    ids.insert(r.first);
                    // A shape read with the row is the one stored.
                    if (form.columns.size() > 1) {
                        EXPECT_EQ(r.second, t.stored[r.first]) << r.first;
                        EXPECT_EQ(q.fids[r.first], r.first); // the row id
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
    startWithout({"TABLE zel.sdo_qry"});
}

// One stream set up once: searched, searched again with another filter and
// then read without a search, each time executed anew without a close.
TEST(SdoQuery, OneStreamSearchesAgainAndReadsEveryRowAfter) {
    ORA_NEED_PG();
    using namespace srchtest;
    CountriesLayer t;
    ASSERT_NO_FATAL_FAILURE(t.load());
    SearchLayer& l = t.l;
    QueryStream q(l.c.get(), {u"OBJECTID", u"SHAPE"});
    ASSERT_EQ(describedQuery(q.s, u"SDO_QRY", &q.info), 0);
    const Filter many(l.layer->coordref, SG_ENVELOPE{-20.0003, -10.0007, 40.0011, 50.0013});
    const Filter brazil(l.layer->coordref, SG_ENVELOPE{-52.1, -10.1, -51.9, -9.9});
    std::map<int32_t, std::string> all;
    for (const auto& r : t.stored)
        all[r.first] = r.second;
    for (int pass = 0; pass < 2; ++pass)
        for (const Filter* f : {&many, &brazil, static_cast<const Filter*>(nullptr)}) {
            SCOPED_TRACE(std::to_string(pass) + (f == &many ? " many" : f ? " one" : " all"));
            const int64_t off[4] = {1, 1, 0, 0};
            ASSERT_EQ(f ? DB_stream_set_spatial_constraints(q.s, 1, f->handOver(SM_AI, true),
                                                            f->envelope, 0)
                        : DB_stream_set_spatial_constraints(q.s, 0, nullptr, off, 0),
                      0);
            ASSERT_EQ(DB_stream_execute_query(q.s, 0, 0, nullptr, nullptr), 0);
            int rc = 0;
            const auto got = q.rows(&rc);
            EXPECT_EQ(rc, -4);
            if (f == nullptr) {
                EXPECT_EQ(got, all);
                continue;
            }
            std::map<int32_t, std::string> want;
            for (int32_t id : bruteForce(l, *f, SM_AI, true, nullptr))
                if (!t.stored[id].empty())
                    want[id] = t.stored[id];
            EXPECT_EQ(got, want);
            EXPECT_FALSE(want.empty());
        }
    DB_stream_close(q.s, 1, 0);
    startWithout({"TABLE zel.sdo_qry"});
}

} // namespace sdoquery_test

namespace sdoquery_test {

// A layer with CAD whose rows hold an arc (row 1) and a straight line (row
// 2): the arc comes back densified with its curve as its CAD payload, from a
// query of the rows and from a box search alike; the line has no payload.
TEST(SdoQuery, ACurveKeepsItsCadPayloadInQueriesAndSearches) {
    ORA_NEED_PG();
    using namespace srchtest;
    SearchLayer l;
    CatalogLayer& c = l.c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(layerTables(c));
    ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"));
    BufferPools pools(c.get());
    startWithout({"TABLE zel.sdo_qry"});
    ASSERT_EQ(as(c, "CREATE TABLE sdo_qry (objectid INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
    ASSERT_EQ((layerRow(4, "ZEL", "SDO_QRY", "SHAPE", long(kSdo | kEntities | 0x400000), 0, 0,
                        "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l.layer), 0);
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_qry VALUES (1, mdsys.sdo_geometry(2002, NULL, NULL, "
                    "'{1,2,2}', '{0,0,5,5,10,0}')), (2, mdsys.sdo_geometry(2002, NULL, NULL, "
                    "'{1,2,1}', '{0,0,5,5,10,1}'))"));
    const Filter box(l.layer->coordref, SG_ENVELOPE{-1, -1, 11, 6});
    for (bool search : {false, true}) {
        SCOPED_TRACE(search ? "search" : "query");
        QueryStream q(c.get(), {u"OBJECTID", u"SHAPE"});
        int rc = q.start(search ? &box : nullptr, SM_ENVP);
        ASSERT_EQ(rc, 0) << q.s->xerr.ext_error;
        std::map<int32_t, int32_t> cad; // CAD bytes by object id, -1 none
        while (rc == 0) {
            int32_t id = 0;
            ZE_SHAPE f = nullptr;
            ASSERT_EQ(ZES_shape_create(l.layer->coordref, &f), 0);
            ASSERT_EQ(ZES_cad_create(&f->cad), 0);
            f->cad->length = -1;
            void* values[2] = {&id, f};
            SHORT ind[2] = {0, 0};
            LONG masks[1] = {0};
            LONG row = 0;
            rc = DB_stream_fetch_row(q.s, 0, values, ind, masks, &row);
            if (rc == 0) {
                EXPECT_EQ(ind[1], 2);
                EXPECT_GT(f->numofpts, 2);
                cad[id] = f->cad != nullptr && f->cad->length > 0 ? int32_t(f->cad->length) : -1;
                if (id == 1) {
                    EXPECT_GT(f->numofpts, 3) << "the arc is densified";
                    ASSERT_NE(f->cad, nullptr);
                    EXPECT_EQ(std::string(f->cad->tag), "CaD");
                }
            }
            ZES_shape_free(f);
        }
        EXPECT_EQ(rc, -4);
        ASSERT_EQ(cad.size(), 2u);
        EXPECT_GT(cad[1], 44);
        EXPECT_EQ(cad[2], -1);
        DB_stream_close(q.s, 1, 0);
    }
    startWithout({"TABLE zel.sdo_qry"});
}

} // namespace sdoquery_test
