// The search statements of layers kept in the database's geometry type: the
// row source, the window condition and the shape's items as the statement
// gets them (versioned halves, geodetic layers, other tables of the query,
// the topology kind), and, over a table of the Natural Earth countries and
// the census streets, the rows the window search returns for boxes that
// cover nothing, one feature, many and the whole layer, against a brute
// force over the same shapes' rectangles.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "SdoRowsTestEnv.h"
#include "SearchTestEnv.h"
#include "ShapefileTestData.h"
#include "dblayer_io_def.h"
#include "dblayer_io_user.h"
#include "dbs_registry.h"
#include "dbsdo_feat.h"
#include "dbsdo_search.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "sql_string.h"
#include "zellayer.h"

using namespace insttest;

namespace sdosearch_test {

using shptest::ShapeRecord;

// Narrows by dropping the high byte of each unit, so it is right for ASCII statement text only. A
// null pointer gives an empty string.
std::string text(const WCHAR* w) {
    std::string s;
    for (; w != nullptr && *w; ++w)
        s += char(*w);
    return s;
}

// A stream of the layer over the tables given, its pieces assembled as the
// search statement does: the select list, " FROM", the row source and the
// condition.
struct SdoStatement {
    _DB_StreamRecord* s = nullptr;
    _ZE_LayerRecord layer;
    // Backing store for tables. It must not change once the pointers are taken: a short string
    // keeps its characters inside the string object, so growing the vector would leave dangling
    // pointers.
    std::vector<std::u16string> names;
    std::vector<WCHAR*> tables;
    SQLStringBuilder* sql = nullptr;
    SdoStatement(_DB_ConnectionRecord* conn, const char16_t* table, ULONG eflags,
                 std::vector<std::u16string> query_tables) {
        // Set on the connection, not on the stream, so it remains in force after this object is
        // gone.
        conn->server_link.CB_registration_get_by_name =
            reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
        DB_STREAM_LABEL label{};
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label,
                                 db_stream_spec_from_config(nullptr)),
                  0);
        // Starts with no flags and no coordinate reference. The tests set layer_flags after
        // construction, and the stream sees the change because it points at this very record.
        std::memset(&layer, 0, sizeof layer);
        std::memcpy(layer.tag, "LaY", 4);
        layer.layer_id = 9;
        ZES_wstrcpy(layer.owner, u"ZEL");
        ZES_wstrcpy(layer.table, table);
        ZES_wstrcpy(layer.spatial_column, u"SHAPE");
        layer.eflags = eflags;
        s->layer = &layer;
        // The names are moved into the member first and their addresses taken afterwards. Pointers
        // into the parameter would die with the constructor call.
        names = std::move(query_tables);
        for (auto& n : names)
            tables.push_back(&n[0]);
        s->tables = tables.data();
        s->num_tables = LONG(tables.size());
        EXPECT_EQ(db_get_SQLstring(conn, &sql), 0);
    }
    // The order matters. The string goes back before the pool is freed, and both need the
    // connection read through s. The borrowed pointers are cleared before DB_stream_free, so the
    // stream no longer refers to members of this object or to a test's local state. The record
    // itself is then released with free.
    ~SdoStatement() {
        db_release_SQLstring(s->conn, sql);
        db_free_SQLstring_pool(s->conn);
        s->tables = nullptr;
        s->num_tables = 0;
        s->layer = nullptr;
        s->state_select = nullptr;
        DB_stream_free(s);
        std::free(s);
    }
    // The whole statement of one half (1 or 2), or "<code>".
    std::string build(int half, const char16_t* alias) {
        // Pieces are appended and nothing here empties sql, so one object serves for one build.
        // The tests make a fresh SdoStatement for each statement they want.
        int rc = db_SQLstring_concat(sql, "SELECT ");
        if (rc == 0)
            rc = S_add_spatialtype_feature_columns(s, sql, 0, 0, alias, u"SHAPE");
        // With a state selected, the spatial query adds only its condition and no row source, as
        // the versioned block below expects, so a FROM here would have nothing to name.
        if (rc == 0 && !s->state_select)
            rc = db_SQLstring_concat(sql, " FROM");
        if (rc == 0)
            rc = db_add_spatialtype_spatial_query(s, sql, half);
        if (rc != 0)
            return "<" + std::to_string(rc) + ">";
        return text(sql->text);
    }
};

// The window as the first half names it. The digit in the bind names is the half, so the second
// half has :gtype2, :srid2 and so on, and both can stand in one statement.
const char* const kWindow1 = "MDSYS.SDO_GEOMETRY(:gtype1,:srid1,NULL,:elem_info1,:ordinates1)";

// The comparisons are of whole texts, so a change in spacing, alias or bind name shows up here
// even where the database would accept it.
TEST(SdoSearch, StatementPiecesOfEachForm) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    const std::string filter = std::string("mdsys.sdo_filter(ZEL.SDO_SEARCH.SHAPE, ") + kWindow1 +
                               ", 'querytype=window') = 'TRUE'";
    {
        SdoStatement st(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
        // A code for the release and not its number: the geodetic block below uses 14 for release
        // 10 and 12 for release 9.
        st.s->dbms_release = 14;
        // The two spaces before FROM are expected: the select list ends in one and build adds "
        // FROM" with its own.
        EXPECT_EQ(st.build(1, u"SDO_SEARCH"),
                  "SELECT ZEL.SDO_SEARCH.SHAPE,ZEL.SDO_SEARCH.OBJECTID  FROM ZEL.SDO_SEARCH "
                  "WHERE " +
                      filter);
        // The flags and positions are filled in while the statement is built, so they can be
        // checked only after build. The shape is item 1, which puts the object id at item 2, where
        // the window test further down defines its output.
        EXPECT_EQ(st.s->spatial_type_flag, DB_SDO_ITEM_OBJECT | DB_SDO_ITEM_ROWID_BEHIND);
        EXPECT_EQ(st.s->spatial_type_positions[0], 1);
    }
    {
        // Another table without an owner, and one with an owner.
        SdoStatement st(c.get(), u"SDO_SEARCH", 0x8000000,
                        {u"SDO_SEARCH", u"ROADS", u"GIS.PARCELS", u"ZEL.SDO_SEARCH"});
        WCHAR* list = nullptr;
        ASSERT_EQ(S_get_external_sqltype_join_tables(st.s, &list), 0);
        // The layer's own table comes first with its owner, and neither the bare SDO_SEARCH nor
        // the qualified ZEL.SDO_SEARCH of the query adds it again. ROADS stays without an owner,
        // GIS.PARCELS keeps its own, and both are followed by a space where an alias could stand.
        EXPECT_EQ(text(list), "ZEL.SDO_SEARCH,ROADS ,GIS.PARCELS ");
        // The list is allocated by the call and belongs to the caller.
        std::free(list);
    }
    {
        // A geodetic layer of a release-10 database takes the viewport
        // form; a release-9 database never does.
        SdoStatement st(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
        // This flag marks the layer as geodetic. The viewport form needs both the flag and the
        // release, which is why the same flag is set on the older statement below.
        st.layer.layer_flags = 0x2;
        st.s->dbms_release = 14;
        EXPECT_NE(st.build(1, u"SDO_SEARCH")
                      .find("MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY(:gtype1,:srid1,"
                            "NULL,:elem_info1,:ordinates1),:srid3)"),
                  std::string::npos);
        EXPECT_TRUE(st.s->spatial_type_flag & DB_SDO_WINDOW_GEODETIC);
        SdoStatement old(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
        old.layer.layer_flags = 0x2;
        old.s->dbms_release = 12;
        EXPECT_EQ(old.build(1, u"SDO_SEARCH").find("VIEWPORT"), std::string::npos);
        EXPECT_FALSE(old.s->spatial_type_flag & DB_SDO_WINDOW_GEODETIC);
    }
    {
        // The two halves of a versioned row source.
        _DB_StateSelect state;
        // Declared before the statement so that it outlives it, since the stream keeps its address
        // until the destructor clears it.
        std::memset(&state, 0, sizeof state);
        SdoStatement st(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
        st.s->state_select = &state;
        st.s->dbms_release = 14;
        st.layer.layer_flags = 0x2;
        // The query is called directly and not through build, because both halves have to land in
        // the same string with the UNION ALL between them.
        ASSERT_EQ(db_add_spatialtype_spatial_query(st.s, st.sql, 1), 0);
        ASSERT_EQ(db_SQLstring_concat(st.sql, " UNION ALL "), 0);
        ASSERT_EQ(db_add_spatialtype_spatial_query(st.s, st.sql, 2), 0);
        // Half 1 filters alias b and half 2 alias a. The viewport's reference is numbered half
        // plus 2, giving :srid3 and :srid4, so it never collides with the windows' own :srid1 and
        // :srid2.
        EXPECT_EQ(text(st.sql->text),
                  "mdsys.sdo_filter(b.SHAPE, MDSYS.SDO_CS.VIEWPORT_TRANSFORM(MDSYS.SDO_GEOMETRY("
                  ":gtype1,:srid1,NULL,:elem_info1,:ordinates1),:srid3), 'querytype=window') = "
                  "'TRUE' UNION ALL mdsys.sdo_filter(a.SHAPE, MDSYS.SDO_CS.VIEWPORT_TRANSFORM("
                  "MDSYS.SDO_GEOMETRY(:gtype2,:srid2,NULL,:elem_info2,:ordinates2),:srid4), "
                  "'querytype=window') = 'TRUE'");
        // Set by the second half, so that the flags tell that two windows are to be bound.
        EXPECT_TRUE(st.s->spatial_type_flag & DB_SDO_WINDOW_SECOND);
    }
    {
        // The topology kind: its table as tg, the interaction test.
        SdoStatement st(c.get(), u"TOPO_T", 0x800000, {u"TOPO_T"});
        st.s->dbms_release = 14;
        // The alias handed to build must be tg, the one the row source declares, or the select
        // list would name a table the FROM does not have.
        EXPECT_EQ(st.build(1, u"tg"),
                  std::string("SELECT tg.SHAPE.get_geometry(),tg.OBJECTID  FROM ZEL.TOPO_T tg "
                              "WHERE SDO_ANYINTERACT(tg.SHAPE, ") +
                      kWindow1 + ") = 'TRUE'");
    }
}

// The id equals the objectid written to the table and counts from 1. The rectangle is held as min
// x, min y, max x, max y, the order the window boxes use too.
struct Feature {
    int id;
    double env[4];
    bool street;
};

// Seventeen significant digits bring a double back unchanged, so the rectangles in the database
// equal those the brute force computes. The longest result is about 24 characters, well within the
// buffer.
std::string num(double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return b;
}

// The WKT of a shapefile record: its parts as lines, or its rings each a
// polygon of a collection (what the window filter reads is the rectangle).
std::string sdoSearchTestWktOf(const shptest::Shape& r) {
    std::string w = r.type == 5 ? "MULTIPOLYGON(" : "MULTILINESTRING(";
    // A part is given by the index of its first point and ends where the next begins, the last one
    // at the end of the points. With parts 0 and 5 and 9 points, the first takes points 0 to 4 and
    // the second 5 to 8.
    for (size_t p = 0; p < r.parts.size(); ++p) {
        const size_t from = size_t(r.parts[p]);
        const size_t to = p + 1 < r.parts.size() ? size_t(r.parts[p + 1]) : r.points.size();
        w += std::string(p ? "," : "") + (r.type == 5 ? "((" : "(");
        for (size_t i = from; i < to; ++i)
            w += (i > from ? "," : "") + num(r.points[i].x) + " " + num(r.points[i].y);
        w += r.type == 5 ? "))" : ")";
    }
    return w + ")";
}

// The window search over the countries and the streets returns every
// feature whose rectangle meets the window's and no other.
TEST(SdoSearch, WindowSearchReturnsTheFeaturesWhoseRectanglesMeetTheWindow) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    startWithout({"TABLE zel.sdo_search"});
    ASSERT_EQ(as(c, "CREATE TABLE sdo_search (objectid INTEGER NOT NULL, shape "
                    "MDSYS.SDO_GEOMETRY)"),
              0);
    std::vector<shptest::Shape> shapes = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    const std::vector<shptest::Shape> streets =
        shptest::readShapes(shptest::fixture("streets/tl_2024_30059_addrfeat.shp"));
    ASSERT_GT(shapes.size(), 150u);
    ASSERT_GT(streets.size(), 600u);
    // The streets go behind the countries, and the loop below tells the two apart by that position
    // alone.
    shapes.insert(shapes.end(), streets.begin(), streets.end());
    std::vector<Feature> features;
    std::string values;
    for (const shptest::Shape& r : shapes) {
        // Only polylines (3) and polygons (5) with points are kept. Ids are numbered over the kept
        // features, so they can differ from the record's place in the file.
        if ((r.type != 3 && r.type != 5) || r.points.empty())
            continue;
        // The index comes from the element's address, so the loop must run by reference over an
        // unchanged vector. With 200 shapes of which 150 are streets, index 50 is the first
        // street.
        const bool street = size_t(&r - shapes.data()) >= shapes.size() - streets.size();
        // The rectangle starts inside out, so the first point sets all four sides.
        Feature f{int(features.size() + 1), {1e300, 1e300, -1e300, -1e300}, street};
        for (const SG_POINT& p : r.points) {
            f.env[0] = std::min(f.env[0], p.x);
            f.env[1] = std::min(f.env[1], p.y);
            f.env[2] = std::max(f.env[2], p.x);
            f.env[3] = std::max(f.env[3], p.y);
        }
        features.push_back(f);
        values += std::string(values.empty() ? "" : ",") + "(" + std::to_string(f.id) +
                  ", mdsys.sdo_from_geom(public.st_geomfromtext('" + sdoSearchTestWktOf(r) +
                  "'), NULL))";
        // Rows are sent in batches of roughly this many characters, so that no single statement
        // has to carry the whole layer. What remains is written after the loop.
        if (values.size() > 300000) {
            ASSERT_TRUE(raw("INSERT INTO zel.sdo_search VALUES " + values));
            values.clear();
        }
    }
    ASSERT_TRUE(raw("INSERT INTO zel.sdo_search VALUES " + values));
    raw("CREATE INDEX a9_ix1 ON zel.sdo_search USING gist (mdsys.sdo_geom(shape))");

    // Rectangles that only touch count as meeting, because the comparisons are strict. A feature
    // of 0,0 to 2,2 and a window of 2,1 to 5,5 share the edge x = 2: the test 2 < 2 is false, so
    // the feature is in.
    auto brute = [&](const double w[4]) {
        std::set<int> ids;
        for (const Feature& f : features)
            if (!(f.env[0] > w[2] || f.env[1] > w[3] || f.env[2] < w[0] || f.env[3] < w[1]))
                ids.insert(f.id);
        return ids;
    };
    // A box about one feature's centre that meets no other's rectangle.
    std::vector<double> single;
    for (const Feature& f : features) {
        const double cx = (f.env[0] + f.env[2]) / 2, cy = (f.env[1] + f.env[3]) / 2;
        const double w[4] = {cx - 1e-4, cy - 1e-4, cx + 1e-4, cy + 1e-4};
        // A feature's rectangle always contains its own centre, so a count of 1 can only be the
        // feature itself. The first such feature is taken.
        if (brute(w).size() == 1) {
            single.assign(w, w + 4);
            break;
        }
    }
    ASSERT_EQ(single.size(), 4u);
    // The middle of the streets' county.
    double county[4] = {1e300, 1e300, -1e300, -1e300};
    // The street test sits in the loop condition, so a country runs the body zero times. Index k
    // is the minimum of an axis and k + 2 its maximum.
    for (const Feature& f : features)
        for (int k = 0; f.street && k < 2; ++k) {
            county[k] = std::min(county[k], f.env[k]);
            county[k + 2] = std::max(county[k + 2], f.env[k + 2]);
        }
    // Cutting 1/4.1 of the extent from each side leaves the middle 2.1/4.1, about 51 percent of
    // the width and height.
    const double qx = (county[2] - county[0]) / 4.1, qy = (county[3] - county[1]) / 4.1;
    // at_least is a lower bound on the brute force's own count. It keeps a box meant to hit many
    // features from passing with two equal but nearly empty sets; the value 0 of the first box
    // sets no bound.
    struct Box {
        const char* what;
        double w[4];
        size_t at_least;
    } boxes[] = {
        {"nothing", {150.123, -80.456, 150.789, -79.321}, 0},
        {"one", {single[0], single[1], single[2], single[3]}, 1},
        {"many countries", {-20.0003, -10.0007, 40.0011, 50.0013}, 40},
        {"many streets", {county[0] + qx, county[1] + qy, county[2] - qx, county[3] - qy}, 50},
        {"the whole layer", {-1e6, -1e6, 1e6, 1e6}, features.size()},
    };
    // The plain form, and the geodetic layer's (its window in the layer's
    // coordinate system through the viewport transform).
    SdoStatement plain(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
    plain.s->dbms_release = 14;
    SdoStatement geodetic(c.get(), u"SDO_SEARCH", 0x8000000, {u"SDO_SEARCH"});
    geodetic.s->dbms_release = 14;
    geodetic.layer.layer_flags = 0x2;
    for (SdoStatement* st : {&plain, &geodetic}) {
        const bool viewport = st == &geodetic;
        const std::string sql = st->build(1, u"SDO_SEARCH");
        // Makes sure each pass really runs the form it is named for, before its rows are compared.
        ASSERT_EQ(sql.find("VIEWPORT") != std::string::npos, viewport) << sql;
        const std::u16string wsql(sql.begin(), sql.end());
        for (const Box& b : boxes) {
            SCOPED_TRACE(std::string(b.what) + (viewport ? ", geodetic" : ""));
            const std::set<int> want = brute(b.w);
            EXPECT_GE(want.size(), b.at_least);
            DB_SdoWindowBinds window;
            ASSERT_EQ(db_sdo_window_make(c.get(), b.w, viewport ? 8307 : 0, &window), 0);
            DB_SDA_DEF sda;
            db_sda_init(c.get(), &sda);
            // Room for the larger form: gtype, srid, elem_info and ordinates make four binds, and
            // the viewport's :srid3 is the fifth. The plain form uses four of them.
            sda.nbnd_cols = 5;
            sda.ndfn_cols = 2;
            int32_t id = 0;
            int16_t ind = 0;
            int rc = db_sda_prepare_stmt(&sda, wsql.c_str());
            if (rc == 0)
                rc = db_sdo_window_bind(&sda, &window, 1, viewport ? 1 : 0);
            // Only item 2, the object id, gets an output buffer. id and ind must live through the
            // fetch loop, as every fetch writes into them.
            if (rc == 0)
                rc = db_sda_define_by_pos(&sda, 2, &id, sizeof id, oradrv::ext::INT, &ind, nullptr,
                                          nullptr);
            ASSERT_EQ(rc, 0) << db_sda_oci_error(&sda).code;
            std::set<int> got;
            // Executing already fetches the first row, so the loop uses id before it fetches
            // again. A box that covers nothing gives 1403 at once and the body never runs.
            rc = db_sda_execute_and_fetch(&sda, 1);
            while (rc == 0) {
                // The set would hide a row returned twice, so the result of the insert is checked
                // as well.
                EXPECT_TRUE(got.insert(id).second) << "twice: " << id;
                rc = db_sda_fetch(&sda, 1);
            }
            // 1403 is Oracle's "no data found". Any other code means the fetch stopped on an error
            // and the rows are incomplete.
            EXPECT_EQ(rc, 1403) << db_sda_oci_error(&sda).code;
            // The statement is freed before the window, because its binds refer to the window's
            // objects.
            db_sda_free(&sda);
            db_sdo_window_free(c.get(), &window);
            EXPECT_EQ(got, want);
        }
    }
    db_transaction_commit(c.get());
}

// ---- The search of a stream over an SDO_GEOMETRY layer ----------------------------------

constexpr ULONG kSdo = 0x8000000;
// Combined with kSdo, this mask goes both into the layer's definition and into engineShape, so the
// shapes are made with the same flags as the layer that stores them.
constexpr ULONG kEntities = 0x4 | 0x8 | 0x10 | 0x40000;

// Writes the features with object ids 1.. through the layer's object binds:
// 0 or the first failure.
int storeFeatures(_DB_StreamRecord* s, const std::vector<ZE_SHAPE>& shapes,
                  const char16_t* insert = u"INSERT INTO ZEL.SDO_SRCH (objectid, shape) VALUES "
                                           u"(:id, :sdo1)") {
    // Ids follow the vector's order: the feature at index i gets object id i + 1, which ties each
    // row to the entry at the same index in the layer's shapes and envelopes.
    return sdotest::storeShapes(s, shapes, insert, 1);
}

// The engine's shapes of the records in the layer's reference; the layer
// keeps their library shapes and envelopes for the brute force.
std::vector<ZE_SHAPE> layerFeatures(srchtest::SearchLayer& l,
                                    const std::vector<ShapeRecord>& records) {
    std::vector<ZE_SHAPE> features;
    for (const ShapeRecord& r : records) {
        SG_SHAPE g = srchtest::libraryShape(r, l.layer->coordref);
        // A record without a library shape is left out of all three lists together, so their
        // indexes stay in step.
        if (!g)
            continue;
        ZE_SHAPE z = srchtest::engineShape(g, l.layer->coordref, kSdo | kEntities);
        // The library shape stays with the layer for later comparisons, while the engine shape is
        // handed to the caller, who passes it to storeAndFree.
        l.shapes.push_back(g);
        l.envelopes.push_back({z->envelope[0], z->envelope[1], z->envelope[2], z->envelope[3]});
        features.push_back(z);
    }
    return features;
}

// Writes the features through a stream of the layer (with the given insert,
// or the one of ZEL.SDO_SRCH) and frees them.
void storeAndFree(srchtest::SearchLayer& l, const std::vector<ZE_SHAPE>& features,
                  const char16_t* insert = nullptr) {
    {
        _DB_StreamRecord* w = nullptr;
        DB_STREAM_LABEL label{};
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 100;
        // A fatal failure here leaves only this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test too.
        ASSERT_EQ(DB_stream_init(&w, l.c.get(), l.c->session_user, label, spec), 0);
        w->layer = l.layer;
        EXPECT_EQ(insert ? storeFeatures(w, features, insert) : storeFeatures(w, features), 0);
        DB_stream_free(w);
        std::free(w);
    }
    // After this the caller's vector holds dead pointers. The tests go on with the layer's library
    // shapes and never touch these features again.
    for (ZE_SHAPE z : features)
        ZES_shape_free(z);
}

// A layer in an SDO_GEOMETRY column, loaded with the countries and the
// streets, searched through the stream with boxes of nothing, one feature,
// many and the whole layer, and with shapes, by each method: the features
// handed out are those a brute force over the same shapes finds.
TEST(SdoSearch, StreamSearchesOfTheLayerEqualTheBruteForce) {
    ORA_NEED_PG();
    using namespace srchtest;
    SearchLayer l;
    CatalogLayer& c = l.c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(layerTables(c));
    // Must come before DB_layer_get_info, since the coordinate reference read there is used to
    // convert all the shapes and filters.
    ASSERT_TRUE(raw("UPDATE zel.spatial_references SET xyunits = 1000000 WHERE srid = 1"));
    BufferPools pools(c.get());
    startWithout({"TABLE zel.sdo_srch"});
    ASSERT_EQ(as(c, "CREATE TABLE sdo_srch (objectid INTEGER, shape MDSYS.SDO_GEOMETRY)"), 0);
    ASSERT_EQ((layerRow(3, "ZEL", "SDO_SRCH", "SHAPE", long(kSdo | kEntities), 0, 0, "NULL",
                        "NULL, NULL")),
              0);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 3, &l.layer), 0);
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
    std::vector<ShapeRecord> records = shptest::readShapes(
        shptest::sharedData("natural-earth-geopandas/110m/ne_110m_admin_0_countries.shp"));
    const std::vector<ShapeRecord> streets = censusStreets();
    records.insert(records.end(), streets.begin(), streets.end());
    std::vector<ZE_SHAPE> features = layerFeatures(l, records);
    ASSERT_GT(features.size(), 800u);
    ASSERT_NO_FATAL_FAILURE(storeAndFree(l, features));
    EXPECT_EQ(one("SELECT count(*) FROM zel.sdo_srch"), std::to_string(l.shapes.size()));

    const SG_ENVELOPE boxes[] = {
        {-140.5, -50.5, -139.5, -49.5},         // nothing (the South Pacific)
        {-110.881, 46.544, -110.879, 46.546},   // a street or two
        {-111.3, 46.3, -110.6, 46.9},           // many streets
        {-20.0003, -10.0007, 40.0011, 50.0013}, // many countries
        {-180.0, -90.0, 180.0, 90.0},           // everything
    };
    // Held through pointers, so that a filter keeps its address while the vector grows.
    std::vector<std::unique_ptr<Filter>> filters;
    for (const SG_ENVELOPE& b : boxes)
        filters.push_back(std::make_unique<Filter>(l.layer->coordref, b));
    // The sixth filter is a shape of the layer itself. The countries were put first, so index 5 is
    // a country's outline and not a rectangle.
    filters.push_back(std::make_unique<Filter>(l.layer->coordref, l.shapes[5]));
    const std::array<int64_t, 4> whole = wholeEnvelope(l);
    SearchStream st(c.get(), u"SHAPE", u"SDO_SRCH");
    size_t found = 0;
    for (size_t b = 0; b < filters.size(); ++b)
        for (const SearchMethod& m : kSdoSearchMethods) {
            SCOPED_TRACE("filter " + std::to_string(b) + ", method " + std::to_string(m.method) +
                         (m.truth ? "" : " not"));
            int rc = 0;
            // The layer's whole envelope goes along only with the negated methods. Their answer
            // includes features far from the filter, which a window around the filter would miss.
            const auto got = st.search(*filters[b], m.method, m.truth, m.relation, &rc, nullptr,
                                       m.truth ? nullptr : whole.data());
            // Each search must run to its end, reported as -4, including those that hand out no
            // feature.
            EXPECT_EQ(rc, -4);
            const auto want = bruteForce(l, *filters[b], m.method, m.truth, m.relation);
            EXPECT_EQ(idsText(got), idsText(want));
            found += want.size();
        }
    // Guards against a run in which all comparisons hold because both sides are empty.
    EXPECT_GT(found, l.shapes.size());
    startWithout({"TABLE zel.sdo_srch"});
}

// The whole road: a layer of the kind defined and made on a table, filled
// with the streets, searched, and deleted, through the layer's entries.
TEST(SdoSearch, ALayerIsCreatedFilledSearchedAndDeleted) {
    ORA_NEED_PG();
    using namespace srchtest;
    SearchLayer l;
    CatalogLayer& c = l.c;
    ASSERT_TRUE(connectUser(c, "zel"));
    // Removed first, so that the create call below makes the table itself instead of meeting one
    // left from before.
    startWithout({"TABLE zel.geometry_columns"});
    ASSERT_NO_FATAL_FAILURE(layerTables(c));
    ASSERT_EQ(DB_instance_geocol_table_create(c.get(), nullptr), 0);
    BufferPools pools(c.get());
    startWithout({"TABLE zel.sdo_road"});
    // A metadata row left by an earlier run would upset the count of exactly 1 expected after the
    // layer is made.
    raw("DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'SDO_ROAD'");
    // The table starts without a shape column. The layer's own calls have to add it, and the
    // insert further down depends on that.
    ASSERT_EQ(as(c, "CREATE TABLE sdo_road (objectid INTEGER NOT NULL)"), 0);
    ASSERT_NO_FATAL_FAILURE(dbtuneTable(c, {{{"DEFAULTS", "SDO_COMMIT_INTERVAL", "100"}}}));
    c->server_link.CB_registration_get_by_name =
        reinterpret_cast<DB_ServerCallback>(&srchtest::registrationOfAnyTable);
    _ZE_LayerRecord def{};
    std::memcpy(def.tag, "LaY", 4);
    def.layer_id = 6;
    ZES_wstrcpy(def.owner, u"ZEL");
    ZES_wstrcpy(def.table, u"SDO_ROAD");
    ZES_wstrcpy(def.spatial_column, u"SHAPE");
    def.eflags = kSdo | kEntities;
    def.grid[0] = -2;
    ASSERT_EQ(SgCoordRefCreate(&def.coordref), 0);
    ASSERT_EQ(SgCoordRefSetXY(def.coordref, -400, -300, 1000000), 0);
    ASSERT_EQ(DB_sp_layers_def_insert(c.get(), &def), 0);
    // The reference is needed only until the definition is inserted. The rest of def, such as
    // eflags, is still read below; the searches use the layer read back from the catalog.
    SgCoordRefFree(def.coordref);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    ASSERT_EQ(DB_layer_create_tables(c.get(), 6, u"ZEL.SDO_ROAD", def.eflags, 0, 0, nullptr), 0);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 6, &l.layer), 0);
    ASSERT_EQ(DB_layer_alter_user_table(c.get(), l.layer, nullptr), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(one("SELECT count(*) FROM all_sdo_geom_metadata WHERE table_name = 'SDO_ROAD'"), "1");
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE tablename = 'sdo_road' AND indexdef "
                  "LIKE '%gist%sdo_geom%'"),
              "1");

    std::vector<ZE_SHAPE> features = layerFeatures(l, censusStreets());
    // Every street record must have given a shape: one skipped by layerFeatures would lower this
    // count.
    ASSERT_EQ(features.size(), 666u);
    ASSERT_NO_FATAL_FAILURE(storeAndFree(
        l, features, u"INSERT INTO ZEL.SDO_ROAD (objectid, shape) VALUES (:id, :sdo1)"));

    SearchStream st(c.get(), u"SHAPE", u"SDO_ROAD");
    const SG_ENVELOPE boxes[] = {
        {-100.0, 10.0, -99.0, 11.0},
        {-110.881, 46.544, -110.879, 46.546},
        {-111.3, 46.3, -110.6, 46.9},
        {-180.0, -90.0, 180.0, 90.0},
    };
    size_t found = 0;
    for (const SG_ENVELOPE& b : boxes)
        for (int method : {SM_ENVP, SM_AI}) {
            SCOPED_TRACE(std::to_string(b.minx) + ", method " + std::to_string(method));
            // The helper does the comparison with the brute force; the size of its result is only
            // summed here.
            found += searchedAsBruteForce(l, st, Filter(l.layer->coordref, b), method).size();
        }
    // The last box covers all 666 streets and is searched by two methods, so it alone should bring
    // 1332. One complete answer with nothing else found is not enough.
    EXPECT_GT(found, 666u);

    // The tables are dropped by layer id alone, so this runs while the layer's definition row
    // still exists.
    ASSERT_EQ(DB_layer_drop_tables(c.get(), 6), 0);
    ASSERT_EQ(DB_sp_layers_def_delete(c.get(), 6), 0);
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    EXPECT_EQ(one("SELECT count(*) FROM all_sdo_geom_metadata WHERE table_name = 'SDO_ROAD'"), "0");
    // The user's table is still there at this point, so a count of 0 shows that dropping the layer
    // removed the index, and not that it vanished along with the table.
    EXPECT_EQ(one("SELECT count(*) FROM pg_indexes WHERE tablename = 'sdo_road' AND indexdef "
                  "LIKE '%sdo_geom%'"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE layer_id = 6"), "0");
    EXPECT_EQ(DB_table_drop(c.get(), u"ZEL.SDO_ROAD"), 0);
    startWithout({"TABLE zel.dbtune"});
}

} // namespace sdosearch_test
