// The client's layer calls as a program makes them: through the listener to
// real servers on the cluster, with connections of the instance owner.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZelClientEnv.h"
#include "ZelTestDir.h"
#include "ZelTraceText.h"
#include "cltrace.h"
#include "zel_schema.h"
#include "zelcommands.h"
#include "zelcoordref.h"
#include "zellayerapi.h"
#include "zelregistrationapi.h"
#include "zelschemaapi.h"
#include "zelstreamapi.h"

namespace cllayer {

using namespace insttest;
using zelclient::Connected;
using zelclient::connectThrough;
using zelclient::ListenerRun;
using zelclient::raw;
using zelclient::Road;
using zelclient::rows;

const char16_t* const kTable = u"cl_lroads";
const char16_t* const kColumn = u"shape";

std::string one(const std::string& sql) {
    std::vector<std::string> r = rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

// A coordinate reference: degrees, a millionth of a degree the unit.
struct Ref {
    ZE_COORDREF r = nullptr;
    Ref() {
        EXPECT_EQ(ZE_coordref_create(&r), 0);
        EXPECT_EQ(ZE_coordref_set_xy(r, -400, -400, 1000000), 0);
    }
    ~Ref() { ZE_coordref_free(r); }
};

struct Layer {
    ZE_LAYERINFO l = nullptr;
    explicit Layer(ZE_COORDREF ref = nullptr) { EXPECT_EQ(ZE_layerinfo_create(ref, &l), 0); }
    ~Layer() { ZE_layerinfo_free(l); }
};

const ZE_ENVELOPE kMontana{-116.05, 44.35, -104.04, 49.0};

class ClLayer : public ::testing::Test {
  protected:
    void SetUp() override {
        ZEL_CLIENT_NEED_INSTANCE();
        listener_ = std::make_unique<ListenerRun>();
        conn_ = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        ASSERT_EQ(conn_.rc, 0);
        c = conn_.c;
        ZE_layer_deleteW(c, kTable, kColumn);
        ZE_table_deleteW(c, kTable);
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0),
                                       zelclient::columnDef(u"NAME", ZE_STRING_TYPE, 20)};
        ASSERT_EQ(ZE_table_createW(c, kTable, 2, defs, nullptr), 0);
    }
    void TearDown() override {
        if (c != nullptr) {
            ZE_layer_deleteW(c, kTable, kColumn);
            ZE_table_deleteW(c, kTable);
            ZE_connection_free(c);
        }
        listener_.reset();
    }

    // The layer's description as a program fills it before create.
    void describeNew(ZE_LAYERINFO l, const char16_t* table = kTable) {
        ASSERT_EQ(ZE_layerinfo_set_spatial_columnW(l, table, kColumn), 0);
        ASSERT_EQ(ZE_layerinfo_set_shape_types(l, 0x4 | 0x8 | 0x40000), 0);
        ASSERT_EQ(ZE_layerinfo_set_storage_type(l, 0x1000000), 0);
        ASSERT_EQ(ZE_layerinfo_set_grid_sizes(l, 1, 4, 0), 0);
        ASSERT_EQ(ZE_layerinfo_set_envelope(l, &kMontana), 0);
        ASSERT_EQ(ZE_layerinfo_set_descriptionW(l, u"census streets"), 0);
    }

    Connected second() {
        Connected d = connectThrough(*listener_, Road::Tcp, u"zel", passwordOf("zel"));
        EXPECT_EQ(d.rc, 0);
        return d;
    }

    ZE_CONNECTION c = nullptr;
    std::unique_ptr<ListenerRun> listener_;

  private:
    Connected conn_;
};

// One layer's whole life: created with its grid and spatial reference,
// described back field by field (by name, by id and in the list), altered
// (grid, envelope, description), its statistics read, emptied and deleted;
// the instance's rows and tables follow each step.
TEST_F(ClLayer, ALayerIsCreatedDescribedListedAlteredAndDeleted) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0) << c->last_error.zel_error;

    Layer back(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), 0);
    LONG id = 0;
    ASSERT_EQ(ZE_layerinfo_get_id(back.l, &id), 0);
    EXPECT_GT(id, 0);
    WCHAR table[226], column[32], description[64];
    ASSERT_EQ(ZE_layerinfo_get_spatial_columnW(back.l, table, column), 0);
    EXPECT_EQ(std::u16string(table), zelproduct::listed(u"ZEL.CL_LROADS"));
    EXPECT_EQ(std::u16string(column), u"SHAPE");
    ASSERT_EQ(ZE_layerinfo_get_descriptionW(back.l, description), 0);
    EXPECT_EQ(std::u16string(description), u"census streets");
    ZE_ENVELOPE e{};
    ASSERT_EQ(ZE_layerinfo_get_envelope(back.l, &e), 0);
    EXPECT_DOUBLE_EQ(e.minx, kMontana.minx);
    EXPECT_DOUBLE_EQ(e.miny, kMontana.miny);
    EXPECT_DOUBLE_EQ(e.maxx, kMontana.maxx);
    EXPECT_DOUBLE_EQ(e.maxy, kMontana.maxy);
    LFLOAT g1 = 0, g2 = 0, g3 = -1;
    ASSERT_EQ(ZE_layerinfo_get_grid_sizes(back.l, &g1, &g2, &g3), 0);
    EXPECT_EQ(g1, 1);
    EXPECT_EQ(g2, 4);
    EXPECT_EQ(g3, 0);
    LONG types = 0, storage = 0, access = 0;
    ASSERT_EQ(ZE_layerinfo_get_shape_types(back.l, &types), 0);
    EXPECT_EQ(types, 0x4 | 0x8 | 0x40000);
    ASSERT_EQ(ZE_layerinfo_get_storage_type(back.l, &storage), 0);
    EXPECT_EQ(storage, 0x1000000);
    EXPECT_EQ(ZE_layerinfo_has_spatial_index(back.l), 1);
    EXPECT_EQ(ZE_layerinfo_is_3D(back.l), 0);
    ASSERT_EQ(ZE_layerinfo_get_access(back.l, &access), 0);
    EXPECT_NE(access & 2, 0);
    ULONG minimum = 0;
    ASSERT_EQ(ZE_layerinfo_get_minimum_id(back.l, &minimum), 0);
    EXPECT_EQ(minimum, 1u);
    struct tm created;
    ASSERT_EQ(ZE_layerinfo_get_creation_date(back.l, &created), 0);
    EXPECT_GT(created.tm_year, 120);
    WCHAR keyword[32];
    ASSERT_EQ(ZE_layerinfo_get_creation_keywordW(back.l, keyword), 0);
    EXPECT_EQ(std::u16string(keyword), u"DEFAULTS");
    Ref got;
    ASSERT_EQ(ZE_layerinfo_get_coordref(back.l, got.r), 0);
    LFLOAT fx = 0, fy = 0, units = 0;
    ASSERT_EQ(ZE_coordref_get_xy(got.r, &fx, &fy, &units), 0);
    EXPECT_EQ(fx, -400);
    EXPECT_EQ(fy, -400);
    EXPECT_EQ(units, 1000000);

    // The instance's rows: the definition, the feature and grid tables,
    // the business table's spatial column, the registration's layer mark.
    // A DB2 layer keeps its grid sizes with the extender's spatial index
    // of the column ("g1,g2,g3"), its shapes in the column itself (no
    // feature or grid table), and its column registered with the extender.
    const bool db2 = zelproduct::onDb2();
    const std::string n = std::to_string(id);
    const std::string kGrids = "(SELECT split_part(iearguments, ',', 1)::float8 || ':' || "
                               "split_part(iearguments, ',', 2)::float8 FROM "
                               "db2gse.gse_index_extensions WHERE tabschema = 'ZEL' AND tabname = "
                               "'CL_LROADS' AND colname = 'SHAPE')";
    EXPECT_EQ(one("SELECT owner || '.' || table_name || '.' || spatial_column || ':' || " +
                  (db2 ? kGrids : std::string("gsize1 || ':' || gsize2")) +
                  " FROM zel.layers WHERE layer_id = " + n),
              "ZEL.CL_LROADS.SHAPE:1:4");
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN ('f" +
                  n + "', 's" + n + "')"),
              db2 ? "0" : "2");
    if (db2) {
        EXPECT_EQ(one("SELECT count(*) FROM db2gse.st_geometry_columns WHERE table_schema = 'ZEL' "
                      "AND table_name = 'CL_LROADS' AND column_name = 'SHAPE'"),
                  "1");
    }
    EXPECT_EQ(one("SELECT count(*) FROM information_schema.columns WHERE table_schema = 'zel' "
                  "AND table_name = 'cl_lroads' AND column_name = 'shape'"),
              "1");
    EXPECT_EQ(one("SELECT (object_flags::bigint & 4) FROM zel.table_registry WHERE table_name = "
                  "'CL_LROADS'"),
              "4");

    // By id, and in the list of all layers.
    Layer by_id(nullptr);
    ASSERT_EQ(ZE_layer_get_info_by_id(c, id, by_id.l), 0);
    ASSERT_EQ(ZE_layerinfo_get_spatial_columnW(by_id.l, table, column), 0);
    EXPECT_EQ(std::u16string(table), zelproduct::listed(u"ZEL.CL_LROADS"));
    for (int call = 0; call < 2; ++call) {
        ZE_LAYERINFO* list = nullptr;
        LONG count = 0;
        ASSERT_EQ(ZE_layer_get_info_list(c, &list, &count), 0);
        int seen = 0;
        for (LONG i = 0; i < count; ++i) {
            LONG each = 0;
            ZE_layerinfo_get_id(list[i], &each);
            if (each == id) {
                ++seen;
                ZE_layerinfo_get_descriptionW(list[i], description);
                EXPECT_EQ(std::u16string(description), u"census streets");
            }
        }
        EXPECT_EQ(seen, 1) << "call " << call;
        ZE_layer_free_info_list(count, list);
    }

    // Altered: a new grid, envelope and description.
    const ZE_ENVELOPE smaller{-115, 46, -105, 48};
    ASSERT_EQ(ZE_layerinfo_set_grid_sizes(back.l, 2, 8, 0), 0);
    ASSERT_EQ(ZE_layerinfo_set_envelope(back.l, &smaller), 0);
    ASSERT_EQ(ZE_layerinfo_set_descriptionW(back.l, u"altered"), 0);
    ASSERT_EQ(ZE_layer_alter(c, back.l), 0) << c->last_error.zel_error;
    Layer after(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, after.l), 0);
    ASSERT_EQ(ZE_layerinfo_get_grid_sizes(after.l, &g1, &g2, &g3), 0);
    EXPECT_EQ(g1, 2);
    EXPECT_EQ(g2, 8);
    ASSERT_EQ(ZE_layerinfo_get_envelope(after.l, &e), 0);
    EXPECT_DOUBLE_EQ(e.minx, -115);
    EXPECT_DOUBLE_EQ(e.maxy, 48);
    ASSERT_EQ(ZE_layerinfo_get_descriptionW(after.l, description), 0);
    EXPECT_EQ(std::u16string(description), u"altered");
    EXPECT_EQ(one("SELECT " +
                  (db2 ? "(SELECT split_part(iearguments, ',', 1)::float8 FROM "
                         "db2gse.gse_index_extensions WHERE tabschema = 'ZEL' AND tabname = "
                         "'CL_LROADS' AND colname = 'SHAPE')"
                       : std::string("gsize1")) +
                  " || ':' || description FROM zel.layers WHERE layer_id = " + n),
              "2:altered");

    // Statistics of the empty layer.
    ZE_LAYER_STATS stats;
    std::memset(&stats, -1, sizeof stats);
    ASSERT_EQ(ZE_layer_get_statisticsW(c, kTable, kColumn, &stats), 0);
    EXPECT_EQ(stats.counts[0], id);
    EXPECT_EQ(stats.counts[10], 0);
    // DB2 offers no statistics of its spatial index.
    ZE_SI_STATSA narrow_si;
    if (db2) {
        EXPECT_EQ(ZE_layer_get_si_statistics(c, "cl_lroads", "shape", &narrow_si), -1008);
    } else {
        ASSERT_EQ(ZE_layer_get_si_statistics(c, "cl_lroads", "shape", &narrow_si), 0);
        EXPECT_EQ(narrow_si.nGrids, 2);
    }

    // Emptied, then deleted: the definition and the side tables go, the
    // business table stays.
    ASSERT_EQ(ZE_layer_truncateW(c, kTable, kColumn), 0);
    ASSERT_EQ(ZE_layer_deleteW(c, kTable, kColumn), 0);
    Layer gone(nullptr);
    EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, gone.l), -20);
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE layer_id = " + n), "0");
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE schemaname = 'zel' AND tablename IN ('f" +
                  n + "', 's" + n + "')"),
              "0");
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE tablename = 'cl_lroads'"), "1");
    ZE_LAYERINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_layer_get_info_list(c, &list, &count), 0);
    for (LONG i = 0; i < count; ++i) {
        LONG each = 0;
        ZE_layerinfo_get_id(list[i], &each);
        EXPECT_NE(each, id);
    }
    ZE_layer_free_info_list(count, list);
}

// The list follows each creation and deletion at once, though the layers'
// stamp has a resolution of one second and these changes come well within
// one second of the list before them.
TEST_F(ClLayer, TheListFollowsChangesMadeWithinOneSecond) {
    Ref ref;
    auto listed = [&](LONG id) {
        ZE_LAYERINFO* list = nullptr;
        LONG count = 0;
        EXPECT_EQ(ZE_layer_get_info_list(c, &list, &count), 0);
        int seen = 0;
        for (LONG i = 0; i < count; ++i) {
            LONG each = 0;
            ZE_layerinfo_get_id(list[i], &each);
            seen += each == id ? 1 : 0;
        }
        ZE_layer_free_info_list(count, list);
        return seen;
    };
    for (int round = 0; round < 3; ++round) {
        Layer layer(ref.r);
        describeNew(layer.l);
        ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0) << c->last_error.zel_error;
        Layer back(nullptr);
        ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), 0);
        LONG id = 0;
        ASSERT_EQ(ZE_layerinfo_get_id(back.l, &id), 0);
        EXPECT_EQ(listed(id), 1) << "created, round " << round;
        EXPECT_EQ(listed(id), 1) << "listed again, round " << round;
        ASSERT_EQ(ZE_layer_deleteW(c, kTable, kColumn), 0);
        EXPECT_EQ(listed(id), 0) << "deleted, round " << round;
    }
}

// Definitions the server refuses, each leaving no layer behind.
TEST_F(ClLayer, RefusedDefinitionsLeaveNothingBehind) {
    Ref ref;
    struct Case {
        const char* what;
        std::function<void(ZE_LAYERINFO)> change;
        int code;
    };
    const Case cases[] = {
        {"no such table",
         [](ZE_LAYERINFO l) { ZE_layerinfo_set_spatial_columnW(l, u"cl_nowhere", kColumn); }, -37},
        {"another user's schema",
         [](ZE_LAYERINFO l) { ZE_layerinfo_set_spatial_columnW(l, u"other.cl_lroads", kColumn); },
         -25},
        {"well-known binary in 3D",
         [](ZE_LAYERINFO l) {
             ZE_layerinfo_set_storage_type(l, 0x2000000);
             ZE_layerinfo_set_3D(l, 1);
         },
         -400},
        {"SQL storage with annotation",
         [](ZE_LAYERINFO l) {
             ZE_layerinfo_set_storage_type(l, 0x4000000);
             ZE_layerinfo_set_anno(l, 1);
         },
         -35},
        {"a hostile column name",
         [](ZE_LAYERINFO l) { ZE_layerinfo_set_spatial_columnW(l, kTable, u"shape;drop"); }, -322},
    };
    for (const Case& k : cases) {
        Layer layer(ref.r);
        describeNew(layer.l);
        k.change(layer.l);
        EXPECT_EQ(ZE_layer_create(c, layer.l, 0, 0), k.code) << k.what;
    }
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE table_name IN ('CL_LROADS', "
                  "'CL_NOWHERE')"),
              "0");
    // The good definition once; a second time the layer exists.
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    EXPECT_EQ(ZE_layer_create(c, layer.l, 0, 0), -19);
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_LROADS'"), "1");
}

// A table or column name longer than any the instance keeps is answered
// -66 by every layer and table call that takes one, and the connection
// goes on.
TEST_F(ClLayer, OverLongNamesAnswerOneCode) {
    const std::u16string table(300, u't'), column(300, u'c');
    const WCHAR* t = table.c_str();
    const WCHAR* k = column.c_str();
    Layer back(nullptr);
    SHORT n = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    LONG perms = 0;
    ZE_LAYER_STATS stats{};
    const struct {
        const char* what;
        int rc;
    } cases[] = {
        {"layer info, table", ZE_layer_get_infoW(c, t, kColumn, back.l)},
        {"layer info, column", ZE_layer_get_infoW(c, kTable, k, back.l)},
        {"layer delete", ZE_layer_deleteW(c, t, kColumn)},
        {"layer lock", ZE_layer_lockW(c, t, kColumn, ZE_WRITE_LOCK)},
        {"layer free lock", ZE_layer_free_lockW(c, kTable, k)},
        {"layer statistics", ZE_layer_get_statisticsW(c, t, kColumn, &stats)},
        {"table describe", ZE_table_describeW(c, t, &n, &defs)},
        {"table delete", ZE_table_deleteW(c, t)},
        {"table truncate", ZE_table_truncateW(c, t)},
        {"table permissions", ZE_table_get_permissionsW(c, t, &perms)},
    };
    for (const auto& e : cases)
        EXPECT_EQ(e.rc, -66) << e.what;
    Layer fine(nullptr);
    EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, fine.l), -20);
}

// The registration and column calls check their names before anything is
// sent and keep their own codes: a table name too long for the call is
// -37 ("DBMS table not found"), a column name too long -56 ("Invalid
// column definition"), a version name too long -126 ("Version not
// found"), in the wide and the narrow forms; the connection goes on.
TEST_F(ClLayer, RegistrationAndColumnCallsRefuseOverLongNamesWithTheirOwnCodes) {
    const std::u16string table(300, u't'), column(300, u'c');
    const std::string narrowTable(300, 't'), narrowColumn(300, 'c');
    const WCHAR* t = table.c_str();
    const WCHAR* k = column.c_str();
    ZE_REGINFO* reg = nullptr;
    ASSERT_EQ(ZE_reginfo_create(&reg), 0);
    // A column whose name fills its field without a terminator.
    ZE_COLUMN_DEFW unterminated = zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 1);
    for (WCHAR& u : unterminated.column_name)
        u = u'c';
    ZE_COLUMN_DEFW fine = zelclient::columnDef(u"EXTRA", ZE_INT32_TYPE, 10, 0, 1);
    ZE_COLUMN_DEF narrowFine{};
    std::strcpy(narrowFine.column_name, "EXTRA");
    narrowFine.zel_type = ZE_INT32_TYPE;
    narrowFine.size = 10;
    narrowFine.nulls_allowed = 1;
    const struct {
        const char* what;
        int rc;
        int want;
    } cases[] = {
        {"registration info", ZE_registration_get_infoW(c, t, reg), ZE_TABLE_NOEXIST},
        {"registration info, narrow", ZE_registration_get_info(c, narrowTable.c_str(), reg),
         ZE_TABLE_NOEXIST},
        {"registration delete", ZE_registration_deleteW(c, t), ZE_TABLE_NOEXIST},
        {"registration delete, narrow", ZE_registration_delete(c, narrowTable.c_str()),
         ZE_TABLE_NOEXIST},
        {"add column, table", ZE_table_add_columnW(c, t, &fine), ZE_TABLE_NOEXIST},
        {"add column, table, narrow", ZE_table_add_column(c, narrowTable.c_str(), &narrowFine),
         ZE_TABLE_NOEXIST},
        {"add column, column", ZE_table_add_columnW(c, kTable, &unterminated),
         ZE_INVALID_COLUMN_DEF},
        {"drop column, table", ZE_table_drop_columnW(c, t, u"ID"), ZE_TABLE_NOEXIST},
        {"drop column, column", ZE_table_drop_columnW(c, kTable, k), ZE_INVALID_COLUMN_DEF},
        {"drop column, column, narrow", ZE_table_drop_column(c, "cl_lroads", narrowColumn.c_str()),
         ZE_INVALID_COLUMN_DEF},
        {"add UUID column, column", ZE_table_add_uuid_columnW(c, kTable, k), ZE_INVALID_COLUMN_DEF},
        {"populate UUID column, column", ZE_table_populate_uuid_columnW(c, kTable, k),
         ZE_INVALID_COLUMN_DEF},
        {"rename, old name", ZE_table_renameW(c, t, u"cl_other"), ZE_TABLE_NOEXIST},
        {"rename, new name", ZE_table_renameW(c, kTable, t), ZE_TABLE_NOEXIST},
        {"rename, narrow", ZE_table_rename(c, "cl_lroads", narrowTable.c_str()), ZE_TABLE_NOEXIST},
        {"single version, version, narrow",
         ZE_registration_make_single_version(c, std::string(65, 'v').c_str(), "cl_lroads"), -126},
        {"single version, table, narrow",
         ZE_registration_make_single_version(c, "DEFAULT", narrowTable.c_str()), ZE_TABLE_NOEXIST},
        {"grant", ZE_table_grant_accessW(c, t, 2, FALSE, u"zel"), ZE_TABLE_NOEXIST},
        {"revoke", ZE_table_revoke_accessW(c, t, 2, u"zel"), ZE_TABLE_NOEXIST},
    };
    for (const auto& e : cases)
        EXPECT_EQ(e.rc, e.want) << e.what;
    ZE_reginfo_free(reg);
    Layer back(nullptr);
    EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), -20);
}

// The spatial index each request gives the layer: an R-tree asked of the
// engine's binary storage becomes a grid of the envelope's larger side over
// 64 cells, rounded up and raised to 256 stored units; asked without an
// envelope or of well-known binary storage, and the automatic choice, the
// layer has no index. On DB2 the spatial extender searches every layer's
// column: an R-tree or no index asked gives no grid (-1) to a layer that
// is still searched, the automatic choice none at all. The definition row
// holds what the client reads.
TEST_F(ClLayer, IndexRequestsBecomeTheIndexTheLayerKeeps) {
    struct Kept {
        LFLOAT grid; // first grid size kept
        int indexed;
    };
    struct Case {
        const char* what;
        LFLOAT units;                // of the coordinate reference
        const ZE_ENVELOPE* envelope; // null: none given
        LONG storage;
        LFLOAT request; // first grid size sent
        Kept oracle, db2;
    };
    const ZE_ENVELOPE world{-180, -90, 180, 90}, small{0, 0, 1000, 400};
    const Case cases[] = {
        {"R-tree over Montana", 1000000, &kMontana, 0x1000000, -2, {1, 1}, {-1, 1}},
        {"R-tree over the world", 1000000, &world, 0x1000000, -2, {6, 1}, {-1, 1}},
        {"R-tree whose grid is under 256 units", 1, &small, 0x1000000, -2, {256, 1}, {-1, 1}},
        {"R-tree in LOB storage", 1000000, &world, 0x10000000, -2, {6, 1}, {-1, 1}},
        {"R-tree without an envelope", 1000000, nullptr, 0x1000000, -2, {-1, 0}, {-1, 1}},
        {"R-tree of well-known binary", 1000000, &world, 0x2000000, -2, {-1, 0}, {-1, 1}},
        {"automatic", 1000000, &world, 0x1000000, 0, {0, 0}, {0, 0}},
        {"none", 1000000, &world, 0x1000000, -1, {-1, 0}, {-1, 1}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const Kept& want = zelproduct::onDb2() ? k.db2 : k.oracle;
        Ref ref;
        ASSERT_EQ(ZE_coordref_set_xy(ref.r, -400, -400, k.units), 0);
        Layer layer(ref.r);
        ASSERT_EQ(ZE_layerinfo_set_spatial_columnW(layer.l, kTable, kColumn), 0);
        ASSERT_EQ(ZE_layerinfo_set_shape_types(layer.l, 0x4 | 0x8 | 0x40000), 0);
        ASSERT_EQ(ZE_layerinfo_set_storage_type(layer.l, k.storage), 0);
        ASSERT_EQ(ZE_layerinfo_set_grid_sizes(layer.l, k.request, 0, 0), 0);
        if (k.envelope != nullptr) {
            ASSERT_EQ(ZE_layerinfo_set_envelope(layer.l, k.envelope), 0);
        } else {
            const ZE_ENVELOPE none{1, 1, 0, 0};
            ASSERT_EQ(ZE_layerinfo_set_envelope(layer.l, &none), 0);
        }
        ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0) << c->last_error.zel_error;
        Layer back(nullptr);
        ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), 0);
        LFLOAT g1 = 99, g2 = 99, g3 = 99;
        ASSERT_EQ(ZE_layerinfo_get_grid_sizes(back.l, &g1, &g2, &g3), 0);
        EXPECT_EQ(g1, want.grid);
        EXPECT_EQ(g2, 0);
        EXPECT_EQ(g3, 0);
        EXPECT_EQ(ZE_layerinfo_has_spatial_index(back.l), want.indexed);
        EXPECT_EQ(one("SELECT ((eflags::bigint & 1073741824) = 0)::text FROM zel.layers WHERE "
                      "table_name = 'CL_LROADS'"),
                  want.indexed != 0 ? "true" : "false");
        ASSERT_EQ(ZE_layer_deleteW(c, kTable, kColumn), 0);
    }
}

// A precision the program chose is kept whatever the instance's
// DEFAULTPRECISION (64 high, 32 basic) when the layer's server starts.
TEST_F(ClLayer, AChosenPrecisionIsKeptUnderEitherDefault) {
    const std::string kept =
        one("SELECT num_prop_value FROM zel.server_config WHERE prop_name = 'DEFAULTPRECISION'");
    struct Case {
        int instance; // DEFAULTPRECISION
        LONG chosen;  // the coordinate reference's precision
        const char* high;
    };
    const Case cases[] = {{64, 32, "0"}, {32, 64, "128"}, {32, 32, "0"}, {64, 64, "128"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.chosen) + " under " + std::to_string(k.instance));
        ASSERT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'DEFAULTPRECISION'"));
        ASSERT_TRUE(raw("INSERT INTO zel.server_config VALUES ('DEFAULTPRECISION', NULL, " +
                        std::to_string(k.instance) + ")"));
        Connected d = second();
        ASSERT_EQ(d.rc, 0);
        Ref ref;
        ASSERT_EQ(ZE_coordref_set_precision(ref.r, k.chosen), 0);
        Layer layer(ref.r);
        describeNew(layer.l);
        ASSERT_EQ(ZE_layer_create(d.c, layer.l, 0, 0), 0) << d.c->last_error.zel_error;
        EXPECT_EQ(one("SELECT eflags::bigint & 128 FROM zel.layers WHERE table_name = "
                      "'CL_LROADS'"),
                  k.high);
        ASSERT_EQ(ZE_layer_deleteW(d.c, kTable, kColumn), 0);
        ZE_connection_free(d.c);
    }
    raw("DELETE FROM zel.server_config WHERE prop_name = 'DEFAULTPRECISION'");
    if (!kept.empty() && kept[0] != '<')
        raw("INSERT INTO zel.server_config VALUES ('DEFAULTPRECISION', NULL, " + kept + ")");
}

// A table whose registration is restricted to its application takes no
// layer from a connection that declared none (-289), and nothing is left
// of the attempt; once the restriction is lifted the layer is made.
TEST_F(ClLayer, ARestrictedTableTakesNoLayer) {
    auto restrict = [&](LONG application) {
        ZE_REGINFO* reg = nullptr;
        EXPECT_EQ(ZE_reginfo_create(&reg), 0);
        EXPECT_EQ(ZE_registration_get_infoW(c, kTable, reg), 0);
        EXPECT_EQ(ZE_reginfo_set_application_id(reg, application, 1, 0), 0);
        const int rc = ZE_registration_alter(c, reg);
        ZE_reginfo_free(reg);
        return rc;
    };
    ASSERT_EQ(restrict(1001), 0) << c->last_error.zel_error;
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    EXPECT_EQ(ZE_layer_create(c, layer.l, 0, 0), -289);
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_LROADS'"), "0");
    const LONG ids[] = {1001};
    ASSERT_EQ(ZE_connection_set_application_ids(c, ids, 1), 0);
    ASSERT_EQ(restrict(1), 0) << c->last_error.zel_error;
    ASSERT_EQ(ZE_connection_set_application_ids(c, nullptr, 0), 0);
    EXPECT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
}

// A layer locked by one connection: another connection's lock and its
// alteration are refused until the lock is given back; the lock list names
// the holder, and an area lock its area. Its privileges granted and revoked.
TEST_F(ClLayer, ALockedLayerRefusesAnotherConnection) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    Connected d = second();
    ASSERT_EQ(d.rc, 0);

    ASSERT_EQ(ZE_layer_lockW(c, kTable, kColumn, ZE_WRITE_LOCK), 0);
    EXPECT_EQ(ZE_layer_lockW(d.c, kTable, kColumn, ZE_WRITE_LOCK), -49);
    EXPECT_EQ(ZE_layer_lock(d.c, "cl_lroads", "shape", ZE_READ_LOCK), -49);
    Layer desc(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(d.c, kTable, kColumn, desc.l), 0);
    ASSERT_EQ(ZE_layerinfo_set_descriptionW(desc.l, u"not now"), 0);
    EXPECT_EQ(ZE_layer_alter(d.c, desc.l), -49);

    LONG n = 0;
    ZE_LAYER_LOCKSW* locks = nullptr;
    ASSERT_EQ(ZE_layer_get_locksW(d.c, kTable, kColumn, &n, &locks), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(std::u16string(locks[0].user), u"ZEL");
    EXPECT_EQ(locks[0].lock_type, ZE_WRITE_LOCK);
    EXPECT_EQ(locks[0].envelope.minx, 9.9e99);
    ZE_layer_free_locksW(locks);

    ASSERT_EQ(ZE_layer_free_lockW(c, kTable, kColumn), 0);
    ASSERT_EQ(ZE_layer_alter(d.c, desc.l), 0);
    EXPECT_EQ(one("SELECT description FROM zel.layers WHERE table_name = 'CL_LROADS'"), "not now");

    // An area: shared by two readers, refused to a writer.
    const ZE_ENVELOPE area{-112, 45, -110, 47};
    ASSERT_EQ(ZE_layer_lock_areaW(d.c, kTable, kColumn, ZE_READ_LOCK, &area), 0);
    ASSERT_EQ(ZE_layer_get_locksW(c, kTable, kColumn, &n, &locks), 0);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(locks[0].lock_type, ZE_READ_LOCK);
    EXPECT_NEAR(locks[0].envelope.minx, -112, 1e-6);
    EXPECT_NEAR(locks[0].envelope.maxy, 47, 1e-6);
    ZE_layer_free_locksW(locks);
    EXPECT_EQ(ZE_layer_lockW(c, kTable, kColumn, ZE_WRITE_LOCK), -49);
    ASSERT_EQ(ZE_connection_free_all_locks(d.c), 0);
    ASSERT_EQ(ZE_layer_get_locksW(c, kTable, kColumn, &n, &locks), 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(locks, nullptr);
    ASSERT_EQ(ZE_layer_lockW(c, kTable, kColumn, ZE_WRITE_LOCK), 0);
    ASSERT_EQ(ZE_layer_free_lockW(c, kTable, kColumn), 0);
    ZE_connection_free(d.c);

    // The layer's privileges are its table's.
    auto alice = [&] {
        LONG m = -1;
        int rc = ZE_table_get_user_permissionsW(c, u"alice", kTable, &m);
        return rc != 0 ? rc : m;
    };
    EXPECT_EQ(alice(), 0);
    ASSERT_EQ(ZE_layer_grant_accessW(c, kTable, kColumn, 2 | 4, 0, u"alice"), 0);
    EXPECT_EQ(alice(), 2 | 4);
    ASSERT_EQ(ZE_layer_revoke_access(c, "cl_lroads", "shape", 4, "alice"), 0);
    EXPECT_EQ(alice(), 2);
    EXPECT_EQ(ZE_layer_grant_accessW(c, u"cl_nolayer", kColumn, 2, 0, u"alice"), -20);
}

// Another user's connection holds the rights the owner granted it on the
// layer as they stand now: a grant or a revoke made after that connection
// first used the layer counts at its next call.
TEST_F(ClLayer, AnotherUsersConnectionHoldsTheLayerRightsAsTheyStandNow) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    ASSERT_EQ(ZE_layer_grant_accessW(c, kTable, kColumn, 2, 0, u"alice"), 0);
    // alice's server reads the stamps of the definitions at each call.
    const std::string interval =
        one("SELECT num_prop_value FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'");
    ASSERT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    ASSERT_TRUE(raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, 0)"));
    Connected a = connectThrough(*listener_, Road::Tcp, u"alice", passwordOf("alice"));
    EXPECT_TRUE(raw("DELETE FROM zel.server_config WHERE prop_name = 'TLMINTERVAL'"));
    if (!interval.empty() && interval[0] != '<') {
        EXPECT_TRUE(
            raw("INSERT INTO zel.server_config VALUES ('TLMINTERVAL', NULL, " + interval + ")"));
    }
    ASSERT_EQ(a.rc, 0);
    const char16_t* const table = u"zel.cl_lroads";
    // The locks alice may take: "r" shared, "w" exclusive.
    auto locks = [&] {
        std::string out;
        for (const auto& [mode, name] :
             {std::pair<LONG, const char*>{ZE_READ_LOCK, "r"}, {ZE_WRITE_LOCK, "w"}}) {
            const int rc = ZE_layer_lockW(a.c, table, kColumn, mode);
            if (rc == 0) {
                out += name;
                EXPECT_EQ(ZE_layer_free_lockW(a.c, table, kColumn), 0);
            } else {
                EXPECT_EQ(rc, -25) << name;
            }
        }
        return out;
    };
    EXPECT_EQ(locks(), "r");
    ASSERT_EQ(ZE_layer_grant_accessW(c, kTable, kColumn, 4 | 8 | 16, 0, u"alice"), 0);
    EXPECT_EQ(locks(), "rw");
    // The business table's rights alone, as the table calls give them (the
    // layer's rights are those its tables share).
    ASSERT_EQ(ZE_table_revoke_accessW(c, kTable, 4 | 8 | 16, u"alice"), 0);
    EXPECT_EQ(locks(), "r");
    ASSERT_EQ(ZE_table_grant_accessW(c, kTable, 4, 0, u"alice"), 0);
    EXPECT_EQ(locks(), "rw");
    ASSERT_EQ(ZE_layer_revoke_accessW(c, kTable, kColumn, 4 | 8 | 16, u"alice"), 0);
    EXPECT_EQ(locks(), "r");
    ZE_connection_free(a.c);
}

// The envelope and the statistics of the features the layer's feature table
// holds: the envelope request answers their extent (and refuses a where
// clause that cannot enter a statement), the statistics count them.
TEST_F(ClLayer, EnvelopeAndStatisticsOfTheLayersFeatures) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    Layer back(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), 0);
    LONG id = 0;
    ZE_layerinfo_get_id(back.l, &id);
    // The features: rows of the Oracle layer's feature table F<n>; a DB2
    // layer keeps each in the shape column of its business row (the
    // extender's shape, its figures beside its points), the feature id in
    // the registered row-id column.
    const bool db2 = zelproduct::onDb2();
    const std::string f = db2 ? std::string("zel.cl_lroads") : "zel.f" + std::to_string(id);
    if (db2) {
        const std::string fid = one("SELECT lower(rowid_column) FROM zel.table_registry WHERE "
                                    "table_name = 'CL_LROADS'");
        const std::string srid =
            one("SELECT srid FROM zel.layers WHERE layer_id = " + std::to_string(id));
        // fid, points, envelope, length
        const char* const kFeatures[] = {"1, 2, -112, 45, -111, 46, 1.5",
                                         "2, 3, -110, 46, -108, 47.5, 2.5",
                                         "3, 5, -115, 44.5, -114, 45, 1"};
        for (const char* v : kFeatures) {
            rows("WITH v(fid, n, x1, y1, x2, y2, len) AS (VALUES (" + std::string(v) +
                 ")) INSERT INTO " + f + " (id, " + fid + ", shape) SELECT fid, fid, ROW(" + srid +
                 ", x1, y1, x2, y2, false, NULL, NULL, false, NULL, NULL, 0, len, n, 4, NULL, "
                 "NULL)::db2gse.st_geometry FROM v RETURNING " +
                 fid);
        }
    } else {
        rows("INSERT INTO " + f +
             " VALUES (1, 2, 4, -112, 45, -111, 46, NULL, NULL, NULL, NULL, 0, 1.5, NULL), "
             "(2, 3, 4, -110, 46, -108, 47.5, NULL, NULL, NULL, NULL, 0, 2.5, NULL), "
             "(3, 5, 4, -115, 44.5, -114, 45, NULL, NULL, NULL, NULL, 0, 1, NULL) RETURNING fid");
    }

    // The envelope request as the extent calls send it.
    auto envelope = [&](const WCHAR* where, LFLOAT out[6]) {
        ZES_CHANNEL* ch = c->channel;
        WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
        ZE_SQL_CONSTRUCTW construct{where != nullptr ? 1 : 0, tables, const_cast<WCHAR*>(where)};
        EXPECT_EQ(ZES_srvr_command(ch, ZEL_CMD_LayerGetEnvelope), 0);
        EXPECT_EQ(CH_write_string(ch, kTable), 0);
        EXPECT_EQ(CH_write_string(ch, kColumn), 0);
        EXPECT_EQ(CH_write_long(ch, 0), 0);
        EXPECT_EQ(CH_write_construct(ch, &construct), 0);
        LONG status = -1;
        EXPECT_EQ(CH_read_long(ch, &status), 0);
        if (status == 0) {
            EXPECT_EQ(CH_read_lfloat_array(ch, out, 6), 0);
        }
        return status;
    };
    LFLOAT e[6] = {0, 0, 0, 0, 0, 0};
    ASSERT_EQ(envelope(nullptr, e), 0);
    EXPECT_EQ(e[0], -115);
    EXPECT_EQ(e[1], 44.5);
    EXPECT_EQ(e[2], -108);
    EXPECT_EQ(e[3], 47.5);
    EXPECT_EQ(envelope(u"1=1; DROP TABLE cl_lroads", e), -42);
    EXPECT_EQ(one("SELECT count(*) FROM pg_tables WHERE tablename = 'cl_lroads'"), "1");

    ZE_LAYER_STATS stats;
    std::memset(&stats, 0, sizeof stats);
    ASSERT_EQ(ZE_layer_get_statisticsW(c, kTable, kColumn, &stats), 0);
    EXPECT_EQ(stats.counts[0], id);
    EXPECT_EQ(stats.counts[10], 3);
    EXPECT_EQ(stats.extremes[0], 1); // smallest feature id
    EXPECT_EQ(stats.extremes[1], 3);
    EXPECT_EQ(stats.extremes[2], 2); // fewest points
    EXPECT_EQ(stats.extremes[3], 5);
    EXPECT_EQ(stats.envelope.minx, -115);
    EXPECT_EQ(stats.envelope.maxy, 47.5);

    // The shape attributes' names: columns of the feature table, which a
    // statement joins under the spatial column's name; on DB2 the
    // extender's functions of the shape column and the registered row-id
    // column.
    struct Want {
        LONG code;
        const char* column;
        const char* db2;
        const char* largest;
    };
    const Want wants[] = {{11, "LEN", "DB2GSE.ZelLength(shape)", "2.5"},
                          {0, "NUMOFPTS", "DB2GSE.ZelNumPoints(shape)", "5"},
                          {13, "FID", "OBJECTID", "3"}};
    for (const Want& w : wants) {
        CHAR attr[160];
        ASSERT_EQ(ZE_layer_shape_attribute_name(c, "cl_lroads", "shape", w.code, attr), 0);
        EXPECT_EQ(std::string(attr), db2 ? std::string(w.db2) : std::string("SHAPE.") + w.column);
        EXPECT_EQ(one(std::string("SELECT max(") + attr + ") FROM " + f + (db2 ? "" : " shape")),
                  w.largest);
    }

    // A nil feature is counted, but the envelope its row keeps (here one
    // far outside the others) leaves the extent alone.
    if (db2) {
        const std::string fid = one("SELECT lower(rowid_column) FROM zel.table_registry WHERE "
                                    "table_name = 'CL_LROADS'");
        const std::string srid =
            one("SELECT srid FROM zel.layers WHERE layer_id = " + std::to_string(id));
        rows("INSERT INTO " + f + " (id, " + fid + ", shape) VALUES (4, 4, ROW(" + srid +
             ", -130, 40, -100, 50, false, NULL, NULL, false, NULL, NULL, 0, 0, 0, 0, NULL, "
             "NULL)::db2gse.st_geometry) RETURNING " +
             fid);
    } else {
        rows("INSERT INTO " + f +
             " VALUES (4, 0, 0, -130, 40, -100, 50, NULL, NULL, NULL, NULL, 0, 0, NULL) RETURNING "
             "fid");
    }
    std::memset(&stats, 0, sizeof stats);
    ASSERT_EQ(ZE_layer_get_statisticsW(c, kTable, kColumn, &stats), 0);
    EXPECT_EQ(stats.counts[10], 4);
    EXPECT_EQ(stats.counts[1], 1); // nil
    EXPECT_EQ(stats.extremes[1], 4);
    EXPECT_EQ(stats.envelope.minx, -115);
    EXPECT_EQ(stats.envelope.miny, 44.5);
    EXPECT_EQ(stats.envelope.maxx, -108);
    EXPECT_EQ(stats.envelope.maxy, 47.5);
    ASSERT_EQ(envelope(nullptr, e), 0);
    EXPECT_EQ(e[0], -115);
    EXPECT_EQ(e[2], -108);

    // Emptied: the features go, the layer stays.
    ASSERT_EQ(ZE_layer_truncateW(c, kTable, kColumn), 0);
    EXPECT_EQ(one("SELECT count(" + std::string(db2 ? "shape" : "*") + ") FROM " + f), "0");
    EXPECT_EQ(ZE_layer_get_statisticsW(c, kTable, kColumn, &stats), 0);
    // (On DB2 the rows stay without their shapes: they hold no features.)
    EXPECT_EQ(stats.counts[10], 0);
    EXPECT_EQ(stats.counts[1], 0);
}

// Layer calls traced as a program makes them: each wide call once (the
// narrow forms show their wide call), with its arguments and result, the
// lock list element by element.
TEST_F(ClLayer, LayerCallsAreTracedLineByLine) {
    const std::u16string password = passwordOf("zel");
    ZelTestDir dir;
    ASSERT_EQ(ZE_trace_on((dir.path() + "/layers").c_str(), "CV"), 0);
    Connected t = connectThrough(*listener_, Road::Tcp, u"zel", password);
    ASSERT_EQ(t.rc, 0);
    ZE_LAYERINFO l = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &l), 0);
    ASSERT_EQ(ZE_layerinfo_set_description(l, "traced"), 0);
    EXPECT_EQ(ZE_layer_lock(t.c, "cl_lroads", "shape", 3), ZE_INVALID_LOCK_MODE);
    EXPECT_EQ(ZE_layer_lock(t.c, "cl_nolayer", "shape", ZE_WRITE_LOCK), -220);
    LONG n = -1;
    ZE_LAYER_LOCKSW* locks = nullptr;
    EXPECT_EQ(ZE_layer_get_locksW(t.c, u"cl_nolayer", u"shape", &n, &locks), -20);
    ZE_layerinfo_free(l);
    EXPECT_EQ(ZE_connection_free(t.c), 0);

    std::vector<std::string> called;
    const std::vector<ZtCall> calls = ztPrivateCalls(dir.path() + "/layers.001", password, &called);
    ASSERT_EQ(called, (std::vector<std::string>{"ZE_connection_create", "ZE_layerinfo_create",
                                                "ZE_layerinfo_set_description", "ZE_layer_lock",
                                                "ZE_layer_get_locks", "ZE_layerinfo_free",
                                                "ZE_connection_free"}));
    auto in = [](const std::string& rest) { return ztLine("Input Value:", rest); };
    EXPECT_EQ(calls[3].lines, ztLine("Input Address:", "ZE_CONNECTION handle ADDR") +
                                  in("STRING table 'cl_nolayer'") + in("STRING column 'shape'") +
                                  in("LONG lock_mode 1") + "Return:                 -220 \n");
    EXPECT_NE(calls[2].lines.find("STRING description 'traced'"), std::string::npos);
    EXPECT_NE(calls[4].lines.find(ztLine("Input Address:", "LONG num_locks ADDR")),
              std::string::npos);
}

// A table the program made with its own SQL is registered when it gets a
// layer, and its layer is listed like every other.
TEST_F(ClLayer, ATableMadeBySqlIsRegisteredWithItsLayer) {
    ZE_layer_deleteW(c, u"cl_sqlroads", kColumn);
    ZE_table_deleteW(c, u"cl_sqlroads");
    ZE_STREAM s = nullptr;
    ASSERT_EQ(ZE_stream_create(c, &s), 0);
    ASSERT_EQ(ZE_stream_prepare_sqlW(s, u"CREATE TABLE cl_sqlroads (id INTEGER, name VARCHAR(20))"),
              0);
    ASSERT_EQ(ZE_stream_execute(s), 0);
    EXPECT_EQ(ZE_stream_free(s), 0);
    EXPECT_EQ(one("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_SQLROADS'"), "0");

    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l, u"cl_sqlroads");
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    EXPECT_EQ(one("SELECT (object_flags::bigint & 4) FROM zel.table_registry WHERE table_name = "
                  "'CL_SQLROADS'"),
              "4");
    ZE_LAYERINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(ZE_layer_get_info_list(c, &list, &count), 0);
    int seen = 0;
    for (LONG i = 0; i < count; ++i) {
        WCHAR table[226], column[32];
        ZE_layerinfo_get_spatial_columnW(list[i], table, column);
        seen += std::u16string(table) == zelproduct::listed(u"ZEL.CL_SQLROADS") ? 1 : 0;
    }
    EXPECT_EQ(seen, 1);
    ZE_layer_free_info_list(count, list);
    EXPECT_EQ(ZE_layer_deleteW(c, u"cl_sqlroads", kColumn), 0);
    EXPECT_EQ(ZE_table_deleteW(c, u"cl_sqlroads"), 0);
}

// Alterations the server refuses leave the definition as it was; an
// inside-out envelope keeps the stored one; the integer-limits envelope
// means the empty one.
TEST_F(ClLayer, RefusedAlterationsLeaveTheDefinition) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    struct Case {
        const char* what;
        std::function<void(ZE_LAYERINFO)> change;
        int code;
    };
    const Case cases[] = {
        {"3D added", [](ZE_LAYERINFO l) { ZE_layerinfo_set_3D(l, 1); }, -31},
        {"measures added", [](ZE_LAYERINFO l) { ZE_layerinfo_set_measured(l, 1); }, -31},
        {"CAD removed after it was added",
         [&](ZE_LAYERINFO l) {
             ZE_layerinfo_set_cad(l, 1);
             ASSERT_EQ(ZE_layer_alter(c, l), 0);
             ZE_layerinfo_set_cad(l, 0);
         },
         -160},
    };
    for (const Case& k : cases) {
        Layer l(nullptr);
        ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, l.l), 0);
        k.change(l.l);
        EXPECT_EQ(ZE_layer_alter(c, l.l), k.code) << k.what;
        Layer after(nullptr);
        ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, after.l), 0);
        EXPECT_EQ(ZE_layerinfo_is_3D(after.l), 0) << k.what;
        EXPECT_EQ(ZE_layerinfo_is_measured(after.l), 0) << k.what;
    }
    Layer l(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, l.l), 0);
    EXPECT_EQ(ZE_layerinfo_has_cad(l.l), 1);
    const ZE_ENVELOPE inside_out{10, 10, 0, 0};
    ASSERT_EQ(ZE_layerinfo_set_envelope(l.l, &inside_out), 0);
    ASSERT_EQ(ZE_layer_alter(c, l.l), 0);
    Layer kept(nullptr);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, kept.l), 0);
    ZE_ENVELOPE e{};
    ZE_layerinfo_get_envelope(kept.l, &e);
    EXPECT_DOUBLE_EQ(e.minx, kMontana.minx);
    EXPECT_DOUBLE_EQ(e.maxy, kMontana.maxy);
    const ZE_ENVELOPE limits{2147483647.0, 2147483647.0, -2147483647.0, -2147483647.0};
    ASSERT_EQ(ZE_layerinfo_set_envelope(l.l, &limits), 0);
    ASSERT_EQ(ZE_layer_alter(c, l.l), 0);
    ASSERT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, kept.l), 0);
    ZE_layerinfo_get_envelope(kept.l, &e);
    EXPECT_EQ(e.minx, 9.223372036854775808e18);
    EXPECT_EQ(e.maxx, 0);
}

} // namespace cllayer

namespace cllayer {

// A layer that a stream of the connection still edits or reads is in use:
// neither emptied nor deleted (-21) until the stream goes; another
// connection's streams do not hold it.
TEST_F(ClLayer, ALayerInUseByAStreamIsNeitherEmptiedNorDeleted) {
    Ref ref;
    Layer layer(ref.r);
    describeNew(layer.l);
    ASSERT_EQ(ZE_layer_create(c, layer.l, 0, 0), 0);
    const WCHAR* cols[] = {u"ID", kColumn};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    const struct {
        const char* what;
        std::function<int(ZE_STREAM)> define;
    } streams[] = {
        {"insert", [&](ZE_STREAM s) { return ZE_stream_insert_tableW(s, kTable, 2, cols); }},
        {"query",
         [&](ZE_STREAM s) {
             int rc = ZE_stream_queryW(s, 2, cols, &construct);
             return rc != 0 ? rc : ZE_stream_execute(s);
         }},
    };
    for (const auto& k : streams) {
        SCOPED_TRACE(k.what);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c, &s), 0);
        ASSERT_EQ(k.define(s), 0);
        EXPECT_EQ(ZE_layer_truncateW(c, kTable, kColumn), -21);
        EXPECT_EQ(ZE_layer_deleteW(c, kTable, kColumn), -21);
        Layer back(nullptr);
        EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, back.l), 0);
        // The other connection's streams are its own.
        Connected d = second();
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(ZE_layer_truncateW(d.c, kTable, kColumn), 0);
        ZE_connection_free(d.c);
        ASSERT_EQ(ZE_stream_free(s), 0);
        EXPECT_EQ(ZE_layer_truncateW(c, kTable, kColumn), 0);
    }
    EXPECT_EQ(ZE_layer_deleteW(c, kTable, kColumn), 0);
    Layer gone(nullptr);
    EXPECT_EQ(ZE_layer_get_infoW(c, kTable, kColumn, gone.l), -20);
}

} // namespace cllayer
