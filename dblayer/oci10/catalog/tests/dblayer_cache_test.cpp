// Layer definition rows and the layer cache against the test cluster: the
// rows read back into layer records, the cache answering from memory until
// the time of last modification of LAYERS moves, lookups by table, the
// privileges that keep a layer out, and the enumeration.

#include "LayerTestEnv.h"
#include "dbget_layer.h"
#include "dblayer_cache.h"
#include "dbs_tlm.h"
#include "dbsetup_tables.h"
#include "dbstream.h"
#include "dbutil.h"
#include "shapegeom.h"
#include "zellayer.h"

using namespace insttest;

namespace {

struct Tlm {
    static int32_t value;
    static int32_t get(void*, LONG) { return value; }
};
int32_t Tlm::value = 1000;

} // namespace

TEST(LayerCache, RowsReadBackIntoTheLayerRecordWithTheirReferences) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x10000 | 0x4, 0, 0, "NULL",
                        "NULL, NULL")),
              0);
    ASSERT_EQ((layerRow(2, "ZEL", "PARCELS", "SHAPE", 0x1000000 | 0x80000, 0x8, 2, "0", "-5, 50")),
              0);

    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->layer_id, 1);
    EXPECT_EQ(dbtest::S(l->description), u"layer 1");
    EXPECT_EQ(dbtest::S(l->owner), u"ZEL");
    EXPECT_EQ(dbtest::S(l->table), u"ROADS");
    EXPECT_EQ(dbtest::S(l->spatial_column), u"SHAPE");
    EXPECT_EQ(dbtest::S(l->database), u"");
    EXPECT_EQ(dbtest::S(l->config_keyword), u"");
    EXPECT_EQ(l->eflags, 0x1010004u);
    EXPECT_EQ(l->grid[0], 100.0);
    EXPECT_EQ(l->envelope.minx, 1.0);
    EXPECT_EQ(l->envelope.maxy, 40.0);
    EXPECT_EQ(l->creation_date, 1700000000);
    EXPECT_EQ(l->optimal_array_size, 0);
    EXPECT_EQ(l->minimum_id, 1u);
    EXPECT_EQ(l->privileges, DB_PRIV_ALL); // the connected user's own table
    // Without Z and measure values the ranges are empty.
    EXPECT_EQ(l->zmextent.zmin, DB_LAYER_EMPTY_RANGE_MIN);
    EXPECT_EQ(l->zmextent.zmax, DB_LAYER_EMPTY_RANGE_MAX);
    EXPECT_EQ(l->zmextent.mmin, DB_LAYER_EMPTY_RANGE_MIN);
    double fx = 0, fy = 0, units = 0, tol = -1;
    ASSERT_EQ(SgCoordRefGetXY(l->coordref, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -400.0);
    EXPECT_EQ(fy, -300.0);
    EXPECT_EQ(units, 1000.0);
    SgCoordRefGetXYClusterTol(l->coordref, &tol);
    EXPECT_EQ(tol, 0.002);
    SgCoordRefGetMClusterTol(l->coordref, &tol);
    EXPECT_EQ(tol, 0.0); // negative reads as 0
    int32_t srid = 0;
    SgCoordRefGetSrId(l->coordref, &srid);
    EXPECT_EQ(srid, 1);
    EXPECT_STREQ(db_coordref_text(l->coordref), "UNKNOWN");
    EXPECT_EQ(*db_coordref_object_flags(l->coordref), 2);
    EXPECT_EQ(l->layer_flags & DB_LAYER_MASK_SECONDARY, 0u);

    // Minimum id 0 reads as 1; the secondary reference carries its own grid
    // and the primary's text and tolerances.
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 2, &l), 0);
    EXPECT_EQ(l->minimum_id, 1u);
    EXPECT_EQ(l->zmextent.zmin, -5.0);
    EXPECT_EQ(l->zmextent.zmax, 50.0);
    EXPECT_EQ(l->zmextent.mmin, DB_LAYER_EMPTY_RANGE_MIN);
    ASSERT_EQ(SgCoordRefGetXY(l->secondary_coordref, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -1000.0);
    EXPECT_EQ(units, 5000.0);
    SgCoordRefGetSrId(l->secondary_coordref, &srid);
    EXPECT_EQ(srid, 2);
    SgCoordRefGetXYClusterTol(l->secondary_coordref, &tol);
    EXPECT_EQ(tol, 0.002);
    EXPECT_STREQ(db_coordref_text(l->secondary_coordref), "UNKNOWN");
    EXPECT_EQ(*db_coordref_object_flags(l->secondary_coordref), 4);

    // Unknown layer.
    _ZE_LayerRecord* none = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 99, &none), DB_LAYER_NOEXIST);

    // A deep copy into a record of the caller's.
    _ZE_LayerRecord copy{};
    ASSERT_EQ(DB_layer_view_get_info(c.get(), nullptr, 2, &copy), 0);
    EXPECT_EQ(dbtest::S(copy.table), u"PARCELS");
    ASSERT_NE(copy.coordref, nullptr);
    EXPECT_NE(copy.coordref, l->coordref);
    SgCoordRefGetXY(copy.secondary_coordref, &fx, &fy, &units);
    EXPECT_EQ(units, 5000.0);
    db_layer_record_free_coordrefs(&copy);
}

TEST(LayerCache, ServedFromMemoryUntilAnotherConnectionChangesALayer) {
    ORA_NEED_PG();
    CatalogLayer c, other;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_TRUE(connectUser(other, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "7", "NULL, NULL")), 0);
    // The instance's stamps of its catalogue tables.
    ASSERT_EQ(as(c, dbtest::kServerStateTables[5]), 0);
    ASSERT_EQ(as(c, dbtest::kServerStateTables[6]), 0);
    // The server's callback: the LAYERS stamp of the shared state.
    c->server_link.server_ctx = c.get();
    c->server_link.layer_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(+[](void* ctx, LONG) -> int32_t {
            int32_t stamps[DB_TLM_COUNT] = {0};
            DBS_table_time_last_modified_get(static_cast<_DB_ConnectionRecord*>(ctx), stamps);
            return stamps[DB_TLM_LAYERS];
        });

    _ZE_LayerRecord* first = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &first), 0);
    EXPECT_EQ(first->minimum_id, 7u);

    // A change of the row alone is not seen: the entry comes from memory.
    ASSERT_EQ(run("UPDATE zel.layers SET description = 'renamed', minimum_id = 9"), 0);
    _ZE_LayerRecord* again = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(dbtest::S(again->description), u"layer 1");
    // Found by table as well, from memory.
    ASSERT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"roads", nullptr, u"ZEL", &again),
              0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->minimum_id, 7u);

    // Another connection changes a layer definition and moves the stamp:
    // the next lookup reads the row again, into the same entry.
    db_transaction_commit(c.get());
    ASSERT_EQ(DBS_table_time_last_modified_set(other.get(), u"ZEL.LAYERS", 1800000000), 0);
    db_transaction_commit(other.get());
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &again), 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(dbtest::S(again->description), u"renamed");
    EXPECT_EQ(again->minimum_id, 9u);
}

TEST(LayerCache, LookupsByTableSlotsAndTheEnumeration) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    for (int id = 1; id <= 7; ++id) {
        std::string table = "T" + std::to_string(id);
        ASSERT_EQ((layerRow(id, "ZEL", table.c_str(), id == 2 ? "GEOM" : "SHAPE", 0x1000000, 0, 0,
                            "NULL", "NULL, NULL")),
                  0);
    }
    ASSERT_EQ((layerRow(8, "ALICE", "T1", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(9, "ZEL", "T9", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    Tlm::value = 1000;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);

    // By table: the unqualified name is the default owner's table; a column
    // given with owner and table is cut to its last part.
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"t1", nullptr, u"ZEL", &l), 0);
    EXPECT_EQ(l->layer_id, 1);
    ASSERT_EQ(
        DB_layer_get_info_by_table_name(c.get(), nullptr, u"zel.t2", u"zel.t2.geom", u"ZEL", &l),
        0);
    EXPECT_EQ(l->layer_id, 2);
    EXPECT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"t2", u"shape", u"ZEL", &l),
              DB_LAYER_NOEXIST);
    EXPECT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"t1; DROP TABLE zel.layers",
                                              nullptr, u"ZEL", &l),
              DB_LAYER_NOEXIST);
    EXPECT_EQ(db_is_table_cached(c.get(), nullptr, u"ZEL", u"T2", u"geom"), 1);
    EXPECT_EQ(db_is_table_cached(c.get(), nullptr, u"ZEL", u"T3", u"shape"), 0);

    // Seven entries need a second block of five records.
    for (int id = 1; id <= 7; ++id)
        ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, id, &l), 0) << id;
    DB_LayerCache* cache = nullptr;
    db_get_layer_cache_handle(c.get(), &cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->used, 7);
    EXPECT_EQ(cache->blocks, 2);
    // A removed entry in the middle leaves a slot the next insert reuses;
    // removing the last shrinks the used count.
    _ZE_LayerRecord* third = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 3, &third), 0);
    EXPECT_EQ(db_remove_cached_layer(c.get(), 3), 0);
    EXPECT_EQ(third->layer_id, -1);
    EXPECT_EQ(cache->used, 7);
    EXPECT_EQ(db_remove_cached_layer(c.get(), 7), 0);
    EXPECT_EQ(cache->used, 6);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 9, &l), 0);
    EXPECT_EQ(l, third);
    EXPECT_EQ(dbtest::S(l->table), u"T9");

    // The enumeration walks LAYERS in id order without the cache.
    _ZE_LayerRecord rec{};
    std::vector<int> ids;
    int rc = DB_layer_first(c.get(), &rec);
    while (rc == 0) {
        ids.push_back(rec.layer_id);
        rc = DB_layer_next(c.get(), &rec);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(rec.layer_id, 9);
    db_layer_record_free_coordrefs(&rec);
}

// A name looked up again is split again when the default owner or the
// locale of the names' upper-casing differs from its last look-up's.
TEST(LayerCache, ATableNameIsReadWithTheOwnerAndLocaleOfEachLookup) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "T1", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "TI", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(3, "BOB", "T1", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    Tlm::value = 1000;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);
    struct Case {
        const char16_t* table;
        const char16_t* owner;
        const char* locale;
        int rc;
        int layer;
    };
    const Case cases[] = {
        {u"t1", u"ZEL", "", 0, 1},
        {u"t1", u"ZEL", "", 0, 1},
        // Bob's table of the same name (which zel may not read).
        {u"t1", u"BOB", "", DB_LAYER_NO_ACCESS, 0},
        {u"t1", u"ZEL", "", 0, 1},
        {u"ti", u"ZEL", "en", 0, 2},
        // Turkish upper-cases a dotted i to a dotted capital: no such table.
        {u"ti", u"ZEL", "tr", DB_LAYER_NOEXIST, 0},
        {u"ti", u"ZEL", "en", 0, 2},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& k = cases[i];
        c->server_link.client_locale = k.locale;
        _ZE_LayerRecord* l = nullptr;
        const int rc =
            DB_layer_get_info_by_table_name(c.get(), nullptr, k.table, nullptr, k.owner, &l);
        EXPECT_EQ(rc, k.rc) << "case " << i;
        if (rc == 0 && k.rc == 0) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->layer_id, k.layer) << "case " << i;
        }
    }
    c->server_link.client_locale = nullptr;
}

// Look-ups by name in turn, with and without a column, answer each its own
// question: the last answer of the same texts is taken again only while no
// entry changed and its layer's stamp did not move.
TEST(LayerCache, LookupsByNameInTurnFindEachTheirOwnLayer) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "RIVERS", "GEOM", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    Tlm::value = 1000;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);
    enum Step { kLookUp, kRenameRoads, kReadRoadsById, kRemoveRivers };
    struct Case {
        Step step;
        const char16_t* table;
        const char16_t* column;
        int rc;
        int layer;
        const char16_t* found_table;
    };
    const Case cases[] = {
        {kLookUp, u"roads", nullptr, 0, 1, u"ROADS"},
        {kLookUp, u"roads", nullptr, 0, 1, u"ROADS"},
        {kLookUp, u"roads", u"shape", 0, 1, u"ROADS"},
        {kLookUp, u"roads", u"geom", DB_LAYER_NOEXIST, 0, nullptr},
        {kLookUp, u"roads", u"shape", 0, 1, u"ROADS"},
        {kLookUp, u"roads", nullptr, 0, 1, u"ROADS"},
        {kLookUp, u"rivers", u"geom", 0, 2, u"RIVERS"},
        {kLookUp, u"roads", u"shape", 0, 1, u"ROADS"},
        {kLookUp, u"rivers", nullptr, 0, 2, u"RIVERS"},
        {kLookUp, u"roads", nullptr, 0, 1, u"ROADS"},
        // Another connection renames the roads' table and moves the stamp;
        // a read by id takes the new name into the entry.
        {kRenameRoads, nullptr, nullptr, 0, 0, nullptr},
        {kReadRoadsById, nullptr, nullptr, 0, 0, nullptr},
        {kLookUp, u"roads", nullptr, DB_LAYER_NOEXIST, 0, nullptr},
        {kLookUp, u"streets", nullptr, 0, 1, u"STREETS"},
        {kLookUp, u"streets", u"shape", 0, 1, u"STREETS"},
        {kLookUp, u"roads", u"shape", DB_LAYER_NOEXIST, 0, nullptr},
        {kLookUp, u"rivers", nullptr, 0, 2, u"RIVERS"},
        // The rivers' entry leaves the cache: it is read again.
        {kRemoveRivers, nullptr, nullptr, 0, 0, nullptr},
        {kLookUp, u"rivers", nullptr, 0, 2, u"RIVERS"},
        {kLookUp, u"rivers", u"geom", 0, 2, u"RIVERS"},
        {kLookUp, u"streets", nullptr, 0, 1, u"STREETS"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& k = cases[i];
        if (k.step == kRenameRoads) {
            ASSERT_EQ(run("UPDATE zel.layers SET table_name = 'STREETS' WHERE layer_id = 1"), 0);
            Tlm::value = 1001;
            continue;
        }
        if (k.step == kReadRoadsById) {
            _ZE_LayerRecord* l = nullptr;
            ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);
            EXPECT_EQ(dbtest::S(l->table), u"STREETS");
            continue;
        }
        if (k.step == kRemoveRivers) {
            ASSERT_EQ(db_remove_cached_layer(c.get(), 2), 0);
            continue;
        }
        _ZE_LayerRecord* l = nullptr;
        const int rc =
            DB_layer_get_info_by_table_name(c.get(), nullptr, k.table, k.column, u"ZEL", &l);
        EXPECT_EQ(rc, k.rc) << "case " << i;
        if (rc == 0 && k.rc == 0) {
            ASSERT_NE(l, nullptr);
            EXPECT_EQ(l->layer_id, k.layer) << "case " << i;
            EXPECT_EQ(dbtest::S(l->table), k.found_table) << "case " << i;
        } else {
            EXPECT_EQ(l, nullptr) << "case " << i;
        }
    }
}

TEST(LayerCache, ALayerTheUserMayNotSelectIsNotCached) {
    ORA_NEED_PG();
    CatalogLayer owner, reader;
    ASSERT_TRUE(connectUser(owner, "zel"));
    ASSERT_TRUE(connectUser(reader, "alice"));
    layerTables(owner);
    ASSERT_EQ(as(owner, "CREATE TABLE zel.secret (shape INTEGER)"), 0);
    ASSERT_EQ((layerRow(5, "ZEL", "SECRET", "SHAPE", 0x8000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ZES_wstrcpy(reader->instance_owner, u"ZEL");

    _ZE_LayerRecord* l = nullptr;
    EXPECT_EQ(DB_layer_get_info(reader.get(), nullptr, 5, &l), DB_LAYER_NO_ACCESS);
    DB_LayerCache* cache = nullptr;
    db_get_layer_cache_handle(reader.get(), &cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->used, 0);

    ASSERT_EQ(as(owner, "GRANT SELECT ON zel.secret TO alice"), 0);
    ASSERT_EQ(DB_layer_get_info(reader.get(), nullptr, 5, &l), 0);
    EXPECT_EQ(l->privileges, DB_PRIV_SELECT);
    EXPECT_EQ(cache->used, 1);
}

TEST(LayerCache, TheExtentOfInsertedShapesWidensTheLayerOnlyWhenItReachesOut) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    // Layer 1 spans (1 2, 30 40) with Z and measures, Z range -5..50.
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x10000 | 0x80000, 0, 0, "NULL",
                        "-5, 50")),
              0);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    _DB_StreamRecord stream{};
    stream.conn = c.get();
    db_stream_set_layer(&stream, layer);
    auto extent = [&](double x0, double y0, double x1, double y1, double z0, double z1, double m0,
                      double m1) {
        stream.extent_minx = x0;
        stream.extent_miny = y0;
        stream.extent_maxx = x1;
        stream.extent_maxy = y1;
        stream.extent_minz = z0;
        stream.extent_maxz = z1;
        stream.extent_minm = m0;
        stream.extent_maxm = m1;
    };
    const double kE = DB_LAYER_EMPTY_RANGE_MIN, kEx = DB_LAYER_EMPTY_RANGE_MAX;
    _ZE_LayerRecord out{};
    // Strictly inside, no Z or measures: nothing to write.
    extent(5, 5, 10, 10, kE, kEx, kE, kEx);
    EXPECT_EQ(DB_layer_update_extent(&stream, &out), -1);
    // Touching the boundary counts as a change with the same values.
    extent(1, 5, 10, 10, kE, kEx, kE, kEx);
    ASSERT_EQ(DB_layer_update_extent(&stream, &out), 0);
    EXPECT_EQ(out.envelope.minx, 1.0);
    EXPECT_EQ(out.envelope.maxy, 40.0);
    // Reaching out: the union.
    extent(-3, 5, 50, 41, kE, kEx, kE, kEx);
    ASSERT_EQ(DB_layer_update_extent(&stream, &out), 0);
    EXPECT_EQ(out.envelope.minx, -3.0);
    EXPECT_EQ(out.envelope.miny, 2.0);
    EXPECT_EQ(out.envelope.maxx, 50.0);
    EXPECT_EQ(out.envelope.maxy, 41.0);
    // Z inside its range changes nothing; the empty measure range of the
    // layer takes the stream's whole Z and measure block.
    extent(5, 5, 10, 10, 0, 10, kE, kEx);
    EXPECT_EQ(DB_layer_update_extent(&stream, &out), -1);
    extent(5, 5, 10, 10, 0, 60, 3, 4);
    ASSERT_EQ(DB_layer_update_extent(&stream, &out), 0);
    EXPECT_EQ(out.zmextent.zmin, 0.0);
    EXPECT_EQ(out.zmextent.zmax, 60.0);
    EXPECT_EQ(out.zmextent.mmin, 3.0);
    EXPECT_EQ(out.zmextent.mmax, 4.0);
    // A stream without a layer writes nothing.
    db_stream_set_layer(&stream, nullptr);
    EXPECT_EQ(DB_layer_update_extent(&stream, &out), -1);
}

// ---- On the scripted driver ----------------------------------------------------------------

namespace {

// One LAYERS row of 47 columns as the driver answers it.
oradrv::FakeRule layerAnswer() {
    oradrv::FakeRule r;
    r.contains = "ly LEFT OUTER JOIN";
    for (int i = 1; i <= 47; ++i)
        r.columns.push_back("C" + std::to_string(i));
    std::vector<std::optional<std::string>> row = {
        "4",          "fake",       "10",         "0",          "0",          "0",
        "0",          "9",          "9",          std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, "16777216",   "0",          std::nullopt, "ROADS",      "ZEL",
        "SHAPE",      "1700000000", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        "0",          "0",          "0",          "1000",       "0",          "1",
        "0",          "1",          "UNKNOWN",    "1",          "0",          std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    r.rows.push_back(row);
    return r;
}

size_t layerReads(oradrv::FakeOraSession* fake) {
    size_t n = 0;
    for (const auto& call : fake->calls())
        if (call.sql.find("ly LEFT OUTER JOIN") != std::string::npos)
            ++n;
    return n;
}

} // namespace

// A connection on the scripted driver (texts as UTF-16, as the layer's
// session has them), its catalogue state freed at the end.
struct FakeLayer : dbtest::LayerConn {
    ~FakeLayer() { db_catalog_free(get()); }
};
oradrv::FakeOraSession* connectFake16(FakeLayer& c, std::vector<oradrv::FakeRule> rules) {
    oradrv::FakeOraSession* fake = nullptr;
    int rc = dbtest::connectWith(
        c,
        [&]() -> std::unique_ptr<oradrv::OraSession> {
            auto f = std::make_unique<oradrv::FakeOraSession>(true);
            fake = f.get();
            for (auto& r : rules)
                f->expect(r);
            return f;
        },
        u"zel", u"secret");
    EXPECT_EQ(rc, 0);
    ZES_wstrcpy(c->instance_owner, u"ZEL");
    ZES_wstrcpy(c->session_user, u"ZEL");
    return fake;
}

TEST(LayerCacheFake, ALookupReadsLayersOnceUntilTheStampMoves) {
    FakeLayer c;
    oradrv::FakeRule granted{"ALL_TAB_PRIVS_RECD", 0, {"PRIVILEGE"}, {{"SELECT"}}, 0};
    oradrv::FakeOraSession* fake =
        connectFake16(c, {layerAnswer(), granted, {"sys_privs", 0, {"P"}, {}, 0}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(c->instance_owner, u"ZEL");
    ZES_wstrcpy(c->session_user, u"ZEL");
    Tlm::value = 500;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);

    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    EXPECT_EQ(dbtest::S(l->owner), u"ZEL");
    EXPECT_EQ(dbtest::S(l->table), u"ROADS");
    EXPECT_EQ(l->zmextent.zmin, DB_LAYER_EMPTY_RANGE_MIN);
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    ASSERT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"roads", u"shape", u"ZEL", &l), 0);
    EXPECT_EQ(layerReads(fake), 1u);
    EXPECT_EQ(fake->calls()[0].binds.at(0).at(0), "4"); // the id is bound
    Tlm::value = 501;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    EXPECT_EQ(layerReads(fake), 2u);
}

TEST(LayerCacheFake, ADatabaseFailureIsRecordedAndCachesNothing) {
    FakeLayer c;
    oradrv::FakeOraSession* fake = connectFake16(c, {{"ly LEFT OUTER JOIN", 1013, {}, {}, 0}});
    ASSERT_NE(fake, nullptr);
    ZES_wstrcpy(c->instance_owner, u"ZEL");
    ZES_wstrcpy(c->session_user, u"ZEL");
    _ZE_LayerRecord* l = nullptr;
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), DB_ERR_DBMS);
    EXPECT_EQ(l, nullptr);
    EXPECT_EQ(c->xerr.ext_error, 1013);
    DB_LayerCache* cache = nullptr;
    db_get_layer_cache_handle(c.get(), &cache);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->used, 0);
    _ZE_LayerRecord rec{};
    EXPECT_EQ(DB_layer_first(c.get(), &rec), DB_ERR_DBMS);
    db_layer_record_free_coordrefs(&rec);
}

namespace {

// The LAYERS stamp as the shared state would give it when another
// connection changes a layer just after this one read the row: 500 before
// the first read, 501 once a row has been read.
struct MovedDuringRead {
    static oradrv::FakeOraSession* fake;
    static int32_t get(void*, LONG) { return layerReads(fake) == 0 ? 500 : 501; }
};
oradrv::FakeOraSession* MovedDuringRead::fake = nullptr;

} // namespace

TEST(LayerCacheFake, AChangeMadeWhileTheRowIsReadIsSeenOnTheNextLookup) {
    FakeLayer c;
    oradrv::FakeRule granted{"ALL_TAB_PRIVS_RECD", 0, {"PRIVILEGE"}, {{"SELECT"}}, 0};
    oradrv::FakeOraSession* fake =
        connectFake16(c, {layerAnswer(), granted, {"sys_privs", 0, {"P"}, {}, 0}});
    ASSERT_NE(fake, nullptr);
    MovedDuringRead::fake = fake;
    c->server_link.layer_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&MovedDuringRead::get);

    // By id, and by table for a query's layers.
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    EXPECT_EQ(layerReads(fake), 1u);
    // The entry holds the row as it was before the change: read again.
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    EXPECT_EQ(layerReads(fake), 2u);
    // Read after the change: from memory now.
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 4, &l), 0);
    EXPECT_EQ(layerReads(fake), 2u);
    EXPECT_EQ(dbtest::S(l->table), u"ROADS");
}

TEST(LayerCache, ALayerIdTakenByANewLayerReadsAsTheNewLayer) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    Tlm::value = 1000;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);
    EXPECT_EQ(dbtest::S(l->table), u"ROADS");

    // Another connection drops the layer and makes one on another table,
    // which takes the free id.
    ASSERT_EQ(run("DELETE FROM zel.layers WHERE layer_id = 1"), 0);
    ASSERT_EQ((layerRow(1, "ZEL", "RIVERS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ(run("UPDATE zel.layers SET cdate = 1800000000 WHERE layer_id = 1"), 0);
    Tlm::value = 1001;

    // Both by id and by table the id is the new layer.
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);
    EXPECT_EQ(dbtest::S(l->table), u"RIVERS");
    EXPECT_EQ(l->creation_date, 1800000000);
    _ZE_LayerRecord* by_table = nullptr;
    ASSERT_EQ(
        DB_layer_get_info_by_table_name(c.get(), nullptr, u"rivers", nullptr, u"ZEL", &by_table),
        0);
    EXPECT_EQ(by_table, l);
    EXPECT_EQ(DB_layer_get_info_by_table_name(c.get(), nullptr, u"roads", nullptr, u"ZEL", &l),
              DB_LAYER_NOEXIST);
}

TEST(LayerCache, ANewLayerOnTheTableOfADroppedOneIsReadByItsId) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    layerTables(c);
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    ASSERT_EQ((layerRow(2, "ZEL", "RIVERS", "SHAPE", 0x1000000, 0, 0, "NULL", "NULL, NULL")), 0);
    Tlm::value = 1000;
    c->server_link.layer_get_time_of_last_DDL = reinterpret_cast<DB_ServerCallback>(&Tlm::get);
    _ZE_LayerRecord* l = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &l), 0);

    // Another connection drops layer 1 and makes a new layer on its table.
    ASSERT_EQ(run("DELETE FROM zel.layers WHERE layer_id = 1"), 0);
    ASSERT_EQ((layerRow(3, "ZEL", "ROADS", "SHAPE", 0x1000000, 0, 0, "7", "NULL, NULL")), 0);
    Tlm::value = 1001;

    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 3, &l), 0);
    EXPECT_EQ(l->layer_id, 3);
    EXPECT_EQ(dbtest::S(l->table), u"ROADS");
    EXPECT_EQ(l->minimum_id, 7u);
    _ZE_LayerRecord* again = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 3, &again), 0);
    EXPECT_EQ(again, l);
    EXPECT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &again), DB_LAYER_NOEXIST);
}
