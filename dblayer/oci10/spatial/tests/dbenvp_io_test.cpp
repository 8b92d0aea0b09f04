// Envelopes of a layer on the test cluster: the whole layer (shapes with no
// points left out), a where clause over the business table, a list of
// feature ids, the quick answer from the grid index in whole cells, and the
// inverted start values of an empty layer.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "LayerTestEnv.h"
#include "dbenvp_io.h"
#include "dblayer_io.h"
#include "dblog_io.h"
#include "dbstate_select.h"
#include "dbstream.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zellayer.h"
#include "zelrecords.h"

using namespace insttest;

namespace {

struct Env {
    double e[4] = {-1, -1, -1, -1};
    double zmin = -1, zmax = -1;
};

// A stream of the connection, freed at the end.
struct EnvelopeStream {
    _DB_StreamRecord* s = nullptr;
    explicit EnvelopeStream(_DB_ConnectionRecord* conn) {
        DB_STREAM_LABEL label{};
        EXPECT_EQ(DB_stream_init(&s, conn, conn->session_user, label,
                                 db_stream_spec_from_config(nullptr)),
                  0);
    }
    ~EnvelopeStream() {
        DB_stream_free(s);
        std::free(s);
    }
};

} // namespace

TEST(LayerEnvelope, EnvelopesOfALayerFromItsFeaturesAndFromItsGrid) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);

    // Empty: the start values, inverted.
    Env empty;
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, nullptr, 0, empty.e, &empty.zmin,
                                          &empty.zmax),
              0);
    EXPECT_EQ(empty.e[0], 9223372036854775808.0);
    EXPECT_EQ(empty.e[2], 0);
    EXPECT_EQ(empty.zmin, 0);

    // fid, entity, numofpts, envelope, Z range; business rows name the fids.
    const char* rows[] = {"1, 2, 2, 0, 1, 10, 2, -5, 7", "2, 2, 2, -3, 4, 1, 20, NULL, NULL",
                          "3, 0, 0, -100, -100, 100, 100, NULL, NULL", // nil: left out
                          "4, 1, 1, 50, 60, 50, 60, 1, 1"};
    for (const char* r : rows) {
        std::string v(r);
        std::string sql = "INSERT INTO f1 (fid, entity, numofpts, eminx, eminy, emaxx, emaxy, "
                          "eminz, emaxz, area, len) VALUES (" +
                          v + ", 0, 1)";
        ASSERT_EQ(as(c, sql.c_str()), 0) << r;
        const std::string fid = v.substr(0, v.find(','));
        ASSERT_EQ(as(c, ("INSERT INTO roads VALUES ('r" + fid + "', " + fid + ")").c_str()), 0);
    }
    struct Case {
        const char16_t* where; // null: whole layer
        double want[6];
    } cases[] = {
        {nullptr, {-3, 1, 50, 60, -5, 7}},
        {u"name IN ('r1', 'r2')", {-3, 1, 10, 20, -5, 7}},
        {u"name = 'r4'", {50, 60, 50, 60, 1, 1}},
        {u"name = 'r3'", {9223372036854775808.0, 9223372036854775808.0, 0, 0, 0, 0}},
    };
    for (const Case& k : cases) {
        std::u16string where = k.where ? k.where : u"";
        WCHAR* tables[] = {const_cast<WCHAR*>(u"ZEL.ROADS")};
        ZE_SQL_CONSTRUCTW construct{1, tables, k.where ? &where[0] : nullptr};
        Env got;
        ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, k.where ? &construct : nullptr,
                                              nullptr, 0, got.e, &got.zmin, &got.zmax),
                  0);
        const double have[6] = {got.e[0], got.e[1], got.e[2], got.e[3], got.zmin, got.zmax};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(have[i], k.want[i]) << (k.where ? "where" : "whole") << " [" << i << "]";
    }
    const int32_t fids[] = {2, 4};
    Env byFid;
    ASSERT_EQ(DB_envelope_get_by_fids(c.get(), layer, 2, fids, nullptr, byFid.e, &byFid.zmin,
                                      &byFid.zmax),
              0);
    EXPECT_EQ(byFid.e[0], -3);
    EXPECT_EQ(byFid.e[3], 60);
    EXPECT_EQ(DB_envelope_get_by_fids(c.get(), layer, 0, fids, nullptr, byFid.e, &byFid.zmin,
                                      &byFid.zmax),
              -66);

    // The grid (gsize1 100, references x/y units 1000, false origin -400,
    // -300): cells 3..5 x 2..4 on level 1 cover -100..200 in both axes.
    for (const char* r : {"1, 3, 2, 0, 0, 1, 1", "1, 5, 4, 0, 0, 1, 1", "2, 4, 3, 0, 0, 1, 1"})
        ASSERT_EQ(as(c, (std::string("INSERT INTO s1 VALUES (") + r + ")").c_str()), 0);
    Env quick;
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, nullptr, 1, quick.e, &quick.zmin,
                                          &quick.zmax),
              0);
    const double want[4] = {-100, -100, 200, 200};
    for (int i = 0; i < 4; ++i)
        EXPECT_DOUBLE_EQ(quick.e[i], want[i]) << i;
    EXPECT_EQ(quick.zmax, 0);

    _ZE_LayerRecord sdo = *layer;
    sdo.eflags = 0x8000000;
    EXPECT_EQ(DB_layer_calculate_envelope(c.get(), &sdo, nullptr, nullptr, 0, quick.e, &quick.zmin,
                                          &quick.zmax),
              -196);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}

// Every form over 300 features of varied envelopes equals the SQL
// aggregate over the same rows: the whole layer, a where clause over the
// business table, a list of ids, one row through a stream's row cursor
// (again with the same text, then another row), the stream's own cursor;
// log files and state selections are not served.
TEST(LayerEnvelope, EveryFormEqualsTheSqlAggregateOverItsRows) {
    ORA_NEED_PG();
    CatalogLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    ASSERT_NO_FATAL_FAILURE(roadsLayer(c));
    ASSERT_EQ(as(c, "INSERT INTO f1 (fid, entity, numofpts, eminx, eminy, emaxx, emaxy, eminz, "
                    "emaxz, area, len) SELECT i, CASE WHEN i % 50 = 0 THEN 0 ELSE 4 END, 2, "
                    "sin(i) * 100, cos(i) * 50, sin(i) * 100 + i % 7, cos(i) * 50 + i % 11, "
                    "CASE WHEN i % 3 = 0 THEN NULL ELSE i - 150 END, CASE WHEN i % 3 = 0 THEN "
                    "NULL ELSE i END, 0, 1 FROM generate_series(1, 300) i"),
              0);
    ASSERT_EQ(as(c, "INSERT INTO roads SELECT 'r' || (i % 10), i FROM generate_series(1, 300) i"),
              0);
    _ZE_LayerRecord* layer = nullptr;
    ASSERT_EQ(DB_layer_get_info(c.get(), nullptr, 1, &layer), 0);
    // The aggregate over F1's rows that a condition on F1 (f) and ROADS (r) selects.
    auto sqlAggregate = [](const std::string& cond) {
        return one(("SELECT concat_ws(' ', min(f.eminx), min(f.eminy), max(f.emaxx), "
                    "max(f.emaxy), coalesce(min(f.eminz), 0), coalesce(max(f.emaxz), 0)) FROM "
                    "zel.f1 f JOIN zel.roads r ON r.shape = f.fid WHERE f.entity != 0 AND " +
                    cond)
                       .c_str());
    };
    auto text = [](const Env& e) {
        char b[300];
        std::snprintf(b, sizeof b, "%.15g %.15g %.15g %.15g %.15g %.15g", e.e[0], e.e[1], e.e[2],
                      e.e[3], e.zmin, e.zmax);
        return std::string(b);
    };
    auto canonical = [](const std::string& s) { // the database's numbers as the layer prints them
        double v[6] = {};
        std::sscanf(s.c_str(), "%lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
        char b[300];
        std::snprintf(b, sizeof b, "%.15g %.15g %.15g %.15g %.15g %.15g", v[0], v[1], v[2], v[3],
                      v[4], v[5]);
        return std::string(b);
    };
    WCHAR* tables[] = {const_cast<WCHAR*>(u"ZEL.ROADS")};
    std::u16string where = u"name IN ('r3', 'r7')";
    ZE_SQL_CONSTRUCTW byName{1, tables, &where[0]};

    Env whole, named, listed;
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, nullptr, 0, whole.e, &whole.zmin,
                                          &whole.zmax),
              0);
    EXPECT_EQ(text(whole), canonical(sqlAggregate("true")));
    ASSERT_EQ(DB_layer_calculate_envelope(c.get(), layer, &byName, nullptr, 0, named.e, &named.zmin,
                                          &named.zmax),
              0);
    EXPECT_EQ(text(named), canonical(sqlAggregate("r.name IN ('r3', 'r7')")));
    const int32_t fids[] = {3, 50, 77, 150, 299};
    ASSERT_EQ(DB_envelope_get_by_fids(c.get(), layer, 5, fids, nullptr, listed.e, &listed.zmin,
                                      &listed.zmax),
              0);
    EXPECT_EQ(text(listed), canonical(sqlAggregate("f.fid IN (3, 50, 77, 150, 299)")));

    EnvelopeStream st(c.get());
    std::u16string byRow = u"ZEL.ROADS.SHAPE = :a1";
    ZE_SQL_CONSTRUCTW oneRow{1, tables, &byRow[0]};
    for (int32_t id : {17, 18, 50, 299}) { // 50 is a nil shape: the start values
        Env row;
        ASSERT_EQ(DB_layer_calculate_row_envelope(st.s, layer, &oneRow, 0, row.e, &row.zmin,
                                                  &row.zmax, &id),
                  0)
            << id;
        const std::string want = id == 50
                                     ? "9.22337203685478e+18 9.22337203685478e+18 0 0 0 0"
                                     : canonical(sqlAggregate("f.fid = " + std::to_string(id)));
        EXPECT_EQ(text(row), want) << id;
    }
    const std::u16string sql = S_make_envp_sql_stmt(c.get(), layer, &byName);
    for (int pass = 0; pass < 2; ++pass) {
        Env s;
        s.e[0] = s.e[1] = 9223372036854775808.0;
        s.e[2] = s.e[3] = s.zmin = s.zmax = 0;
        ASSERT_EQ(S_stream_exec_get_envelope(st.s, sql.c_str(), s.e, &s.zmin, &s.zmax), 0);
        EXPECT_EQ(text(s), text(named)) << pass;
    }

    Env none;
    // A log file of another layer is refused, the start values set.
    _ZE_LogFile log{};
    log.flags = DB_LOG_FLAG_LAYER;
    log.layer_id = layer->layer_id + 1000;
    EXPECT_EQ(DB_envelope_get_by_logfile(c.get(), layer, &log, nullptr, nullptr, none.e, &none.zmin,
                                         &none.zmax),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(none.e[0], 9223372036854775808.0);
    EXPECT_EQ(DB_envelope_get_by_logfile(c.get(), layer, nullptr, nullptr, nullptr, none.e,
                                         &none.zmin, &none.zmax),
              ZE_INVALID_POINTER);
    // A selection of the layer's table of a kind that makes no filter
    // (DIFF_NONE) is refused as an invalid value.
    std::u16string table = std::u16string(layer->owner) + u"." + layer->table;
    std::u16string rowid = u"OBJECTID", alias = u"V__7";
    _DB_StateSelectTable entry{};
    entry.table_name = &table[0];
    entry.registration_id = 7;
    entry.row_id_column = &rowid[0];
    entry.alias = &alias[0];
    _DB_StateSelect differences{};
    differences.select_type = DB_SELECT_DIFF_NONE;
    differences.tables = &entry;
    differences.table_count = 1;
    differences.layer_table_index = -1;
    EXPECT_EQ(DB_layer_calculate_envelope(c.get(), layer, nullptr, &differences, 0, none.e,
                                          &none.zmin, &none.zmax),
              ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(DB_layer_drop_tables(c.get(), 1), 0);
}
