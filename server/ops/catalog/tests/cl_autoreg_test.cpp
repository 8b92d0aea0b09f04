// A spatial table made with the database's own spatial type alone, seen
// through the client: on Oracle its SDO_GEOMETRY column and its metadata row
// written by plain SQL, on DB2 a column of the spatial extender's type known
// to the extender's catalogue but to no layer (a layer's table whose layer
// and registration rows are taken away). With automatic registration on,
// listing all layers registers it once (its layer described from its shapes
// and its metadata, its rows read through a query stream); with it off (the
// default) nothing is registered.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ClStreamFixture.h"
#include "ZelTestProduct.h"
#include "zeldata.h"
#include "zellayerapi.h"
#include "zelschemaapi.h"
#include "zelshapeapi.h"
#include "zelstreamapi.h"

namespace clautoreg {

const char16_t* const kTable = u"cl_autoreg";
const char16_t* const kColumn = u"shape";
constexpr int kRows = 40;

// Square i: its lower left corner (i % 8 * 10, i / 8 * 10), side 4.
ZE_ENVELOPE square(int i) {
    const double x = (i % 8) * 10.0, y = (i / 8) * 10.0;
    return ZE_ENVELOPE{x, y, x + 4, y + 4};
}

std::string one(const std::string& sql) {
    std::vector<std::string> r = zelclient::rows(sql);
    return r.empty() ? std::string("<none>") : r[0];
}

class ClAutoReg : public ClStreamFixture {
  protected:
    void SetUp() override {
        ClStreamFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        forget();
        if (zelproduct::onDb2()) {
            ASSERT_NO_FATAL_FAILURE(makeDb2Column());
            return;
        }
        ASSERT_EQ(run(u"CREATE TABLE cl_autoreg (id INTEGER NOT NULL, shape MDSYS.SDO_GEOMETRY)"),
                  0);
        for (int i = 0; i < kRows; ++i) {
            const ZE_ENVELOPE e = square(i);
            char sql[512];
            std::snprintf(sql, sizeof sql,
                          "INSERT INTO cl_autoreg VALUES (%d, MDSYS.SDO_GEOMETRY(2003, NULL, "
                          "NULL, MDSYS.SDO_ELEM_INFO_ARRAY(1,1003,1), "
                          "MDSYS.SDO_ORDINATE_ARRAY(%g,%g, %g,%g, %g,%g, %g,%g, %g,%g)))",
                          i + 1, e.minx, e.miny, e.maxx, e.miny, e.maxx, e.maxy, e.minx, e.maxy,
                          e.minx, e.miny);
            ASSERT_EQ(run(zelclient::wide(sql).c_str()), 0) << sql;
        }
        ASSERT_EQ(run(u"INSERT INTO USER_SDO_GEOM_METADATA (TABLE_NAME, COLUMN_NAME, DIMINFO, "
                      u"SRID) VALUES ('CL_AUTOREG', 'SHAPE', MDSYS.SDO_DIM_ARRAY("
                      u"MDSYS.SDO_DIM_ELEMENT('X', 0, 100, 0.005), MDSYS.SDO_DIM_ELEMENT('Y', 0, "
                      u"100, 0.005)), NULL)"),
                  0);
    }
    // DB2: the table and its polygons written through a layer, whose
    // engine rows then go; the column stays in the extender's catalogue.
    void makeDb2Column() {
        const ZE_COLUMN_DEFW defs[] = {zelclient::columnDef(u"ID", ZE_INT32_TYPE, 10, 0, 0)};
        ASSERT_EQ(ZE_table_createW(c_, kTable, 1, defs, nullptr), 0);
        ZE_COORDREF ref = nullptr;
        ASSERT_EQ(ZE_coordref_create(&ref), 0);
        ASSERT_EQ(ZE_coordref_set_xy(ref, -400, -400, 1000000), 0);
        ZE_LAYERINFO l = nullptr;
        ASSERT_EQ(ZE_layerinfo_create(ref, &l), 0);
        EXPECT_EQ(ZE_layerinfo_set_spatial_columnW(l, kTable, kColumn), 0);
        EXPECT_EQ(ZE_layerinfo_set_shape_types(l, 0x10), 0);
        EXPECT_EQ(ZE_layerinfo_set_grid_sizes(l, 10, 0, 0), 0);
        const int made = ZE_layer_create(c_, l, 0, 0);
        ZE_layerinfo_free(l);
        ASSERT_EQ(made, 0);
        ZE_STREAM s = nullptr;
        ASSERT_EQ(ZE_stream_create(c_, &s), 0);
        const WCHAR* cols[] = {u"ID", kColumn};
        ASSERT_EQ(ZE_stream_insert_tableW(s, kTable, 2, cols), 0);
        for (LONG i = 0; i < kRows; ++i) {
            ZE_SHAPE shape = nullptr;
            ASSERT_EQ(ZE_shape_create(ref, &shape), 0);
            const ZE_ENVELOPE e = square(static_cast<int>(i));
            ASSERT_EQ(ZE_shape_generate_rectangle(&e, shape), 0);
            LONG id = i + 1;
            ASSERT_EQ(ZE_stream_set_integer(s, 1, &id), 0);
            ASSERT_EQ(ZE_stream_set_shape(s, 2, shape), 0);
            ASSERT_EQ(ZE_stream_execute(s), 0);
            ZE_shape_free(shape);
        }
        ASSERT_EQ(ZE_stream_free(s), 0);
        ZE_coordref_free(ref);
        ASSERT_TRUE(zelclient::raw("DELETE FROM zel.layers WHERE table_name = 'CL_AUTOREG'"));
        ASSERT_TRUE(
            zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_AUTOREG'"));
        ASSERT_TRUE(
            zelclient::raw("DELETE FROM zel.column_registry WHERE table_name = 'CL_AUTOREG'"));
        EXPECT_EQ(one("SELECT count(*) FROM db2gse.st_geometry_columns WHERE table_name = "
                      "'CL_AUTOREG'"),
                  "1");
    }
    void TearDown() override {
        if (oratest::PgTestDb::get().ok && !IsSkipped()) {
            forget();
            saved_.putBack();
        }
        ClStreamFixture::TearDown();
    }
    AutoRegSetting saved_; // the instance's own DISABLEAUTOREG row, if any

    // Whatever an earlier run left of the table, its metadata row, layer
    // and registration.
    void forget() {
        zelclient::raw("DELETE FROM zel.layers WHERE table_name = 'CL_AUTOREG'");
        if (!zelproduct::onDb2())
            zelclient::raw("DELETE FROM zel.geometry_columns WHERE f_table_name = 'CL_AUTOREG'");
        zelclient::raw("DELETE FROM zel.table_registry WHERE table_name = 'CL_AUTOREG'");
        zelclient::raw("DELETE FROM zel.column_registry WHERE table_name = 'CL_AUTOREG'");
        if (zelproduct::onDb2())
            zelclient::raw(
                "DELETE FROM db2gse.st_geometry_columns WHERE table_name = 'CL_AUTOREG'");
        else
            zelclient::raw(
                "DELETE FROM mdsys.sdo_geom_metadata_table WHERE sdo_table_name = 'CL_AUTOREG'");
        zelclient::raw("DROP TABLE IF EXISTS zel.cl_autoreg CASCADE");
    }
    // The layer ids of the list of all layers whose table is ours.
    std::set<LONG> listed(ZE_CONNECTION c) {
        ZE_LAYERINFO* list = nullptr;
        LONG count = 0;
        EXPECT_EQ(ZE_layer_get_info_list(c, &list, &count), 0);
        std::set<LONG> ids;
        for (LONG i = 0; i < count; ++i) {
            WCHAR table[226], column[32];
            LONG id = 0;
            ZE_layerinfo_get_spatial_columnW(list[i], table, column);
            ZE_layerinfo_get_id(list[i], &id);
            // (DB2 names the database in front.)
            const std::u16string t(table), ours(u"ZEL.CL_AUTOREG");
            if (t == ours ||
                (t.size() > ours.size() &&
                 t.compare(t.size() - ours.size() - 1, ours.size() + 1, u"." + ours) == 0))
                ids.insert(id);
        }
        ZE_layer_free_info_list(count, list);
        return ids;
    }
};

TEST_F(ClAutoReg, ListingRegistersTheTableOnlyWhenAutomaticRegistrationIsOn) {
    // Off by default: the listing leaves the table as it is.
    EXPECT_TRUE(listed(c_).empty());
    EXPECT_EQ(one("SELECT count(*) FROM zel.layers WHERE table_name = 'CL_AUTOREG'"), "0");
    EXPECT_EQ(one("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_AUTOREG'"), "0");

    // On, for the connections made from now on.
    saved_.keep();
    ASSERT_TRUE(zelclient::raw("DELETE FROM zel.server_config WHERE prop_name = 'DISABLEAUTOREG'"));
    ASSERT_TRUE(zelclient::raw("INSERT INTO zel.server_config VALUES ('DISABLEAUTOREG', NULL, 0)"));
    ZE_CONNECTION d = connect();
    ASSERT_NE(d, nullptr);
    const std::set<LONG> first = listed(d);
    ASSERT_EQ(first.size(), 1u);
    const bool db2 = zelproduct::onDb2();
    // Oracle: the database's spatial type, areas, auto-registered (DB2
    // keeps the flags its own way: the client's description is checked
    // below).
    if (!db2) {
        EXPECT_EQ(one("SELECT eflags FROM zel.layers WHERE table_name = 'CL_AUTOREG'"),
                  std::to_string(0x8440030));
    }
    EXPECT_EQ(one("SELECT count(*) FROM zel.table_registry WHERE table_name = 'CL_AUTOREG'"), "1");
    // Listed again, it is the same layer.
    EXPECT_EQ(listed(d), first);

    ZE_LAYERINFO info = nullptr;
    ASSERT_EQ(ZE_layerinfo_create(nullptr, &info), 0);
    ASSERT_EQ(ZE_layer_get_infoW(d, kTable, kColumn, info), 0);
    // The layer as the client describes it: the flags of its first shape
    // (Oracle) or of its column's type (DB2), the extent of its metadata row
    // (Oracle) or of its spatial reference system (DB2: the reference's
    // origin at -400,-400).
    ZE_ENVELOPE e{};
    ASSERT_EQ(ZE_layerinfo_get_envelope(info, &e), 0);
    if (db2) {
        EXPECT_EQ(e.minx, -400);
        EXPECT_EQ(e.miny, -400);
        EXPECT_GT(e.maxx, 74);
    } else {
        EXPECT_EQ(e.minx, 0);
        EXPECT_EQ(e.maxx, 100);
        EXPECT_EQ(e.maxy, 100);
    }
    LONG types = 0;
    ASSERT_EQ(ZE_layerinfo_get_shape_types(info, &types), 0);
    EXPECT_EQ(types & 0x10, 0x10);
    // Its rows, read through a query stream of the registered table.
    ZE_STREAM q = nullptr;
    ASSERT_EQ(ZE_stream_create(d, &q), 0);
    const WCHAR* cols[] = {u"ID"};
    WCHAR* tables[] = {const_cast<WCHAR*>(kTable)};
    ZE_SQL_CONSTRUCTW construct{1, tables, nullptr};
    ASSERT_EQ(ZE_stream_queryW(q, 1, cols, &construct), 0);
    ASSERT_EQ(ZE_stream_execute(q), 0);
    std::set<LONG> ids, expected;
    int rc = 0;
    while ((rc = ZE_stream_fetch(q)) == 0) {
        LONG id = 0;
        EXPECT_EQ(ZE_stream_get_integer(q, 1, &id), 0);
        ids.insert(id);
    }
    EXPECT_EQ(rc, ZE_FINISHED);
    EXPECT_EQ(ZE_stream_free(q), 0);
    for (int i = 0; i < kRows; ++i)
        expected.insert(i + 1);
    EXPECT_EQ(ids, expected);
    ZE_layerinfo_free(info);
    ZE_connection_free(d);
}

} // namespace clautoreg
