// Views, statistics and UUID population on the test cluster, through the
// instance open on the registry tests' database; each test makes and drops
// its own tables.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbcoldesc.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbregistry_io_checks.h"
#include "dbregistry_sp.h"
#include "dbtable_io_stats.h"
#include "dbtable_io_uuid.h"
#include "dbtable_io_views.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "RegistryTestDb.h"

using db2test::narrow;
using db2test::w;

namespace {

int ddl(_DB_ConnectionRecord* conn, const std::string& sql) {
    const int rc = db_execute_ddlsql(conn, w(sql).c_str(), 1, 1);
    return rc == DB_CLI_NO_ROWS ? 0 : rc;
}

struct ViewCall {
    std::vector<std::u16string> view_columns, items, tables;
    std::u16string where;
    LONG layer_id = -1, raster_id = -1;
    WCHAR spatial[32] = {0}, raster[32] = {0};

    int run(_DB_ConnectionRecord* conn, const WCHAR* view) {
        std::vector<const WCHAR*> vc, it;
        std::vector<WCHAR*> tb;
        for (auto& s : view_columns)
            vc.push_back(s.c_str());
        for (auto& s : items)
            it.push_back(s.c_str());
        for (auto& s : tables)
            tb.push_back(&s[0]);
        ZE_SQL_CONSTRUCTW construct{static_cast<LONG>(tb.size()), tb.data(), &where[0]};
        return DB_table_create_view(conn, view, static_cast<SHORT>(vc.size()),
                                    static_cast<SHORT>(it.size()), vc.empty() ? nullptr : vc.data(),
                                    it.data(), &construct, &layer_id, spatial, &raster_id, raster);
    }
};

// The view's columns as the layer describes a query over it.
std::string describedColumns(_DB_ConnectionRecord* conn, const std::string& view) {
    DB_CLI_DEF def;
    db_cli_init(conn, &def);
    std::string out;
    if (db_cli_prepare_stmt(&def, w("SELECT * FROM ZEL." + view).c_str()) == 0) {
        int16_t n = 0;
        ZE_COLUMN_DEFW* defs = nullptr;
        int32_t* sizes = nullptr;
        int16_t* types = nullptr;
        if (db_describe_select(conn, nullptr, db_cli_get_hstmt(&def), &n, &defs, &sizes, &types) ==
            0)
            for (int16_t i = 0; i < n; ++i)
                out += (i ? "," : "") + narrow(defs[i].column_name);
        std::free(defs);
        std::free(sizes);
        std::free(types);
    }
    db_cli_free(&def);
    return out;
}

std::string pgColumns(regtest::RegDb& db, const std::string& view) {
    std::string rows = db.rows("SELECT upper(column_name) FROM information_schema.columns WHERE "
                               "table_schema = 'zel' AND table_name = '" +
                               view + "' ORDER BY ordinal_position");
    for (char& c : rows)
        if (c == ' ')
            c = ',';
    return rows;
}

} // namespace

TEST(Db2TableViews, AViewIsMadeDescribedListedAndDropped) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ddl(conn, "DROP VIEW ZEL.VW_NAMES");
    ddl(conn, "DROP VIEW ZEL.VW_ALL");
    ddl(conn, "DROP TABLE ZEL.VW_BASE");
    ASSERT_EQ(ddl(conn, "CREATE TABLE ZEL.VW_BASE (ID INTEGER NOT NULL, NAME VARCHAR(20), "
                        "AREA DOUBLE)"),
              0)
        << open.text();
    ASSERT_TRUE(db.exec("INSERT INTO zel.vw_base VALUES (1, 'one', 1.5), (2, 'two', 2.5), "
                        "(3, 'three', 3.5)"));

    // Named columns over a where clause; "*" of an aliased table.
    ViewCall named;
    named.view_columns = {u"KEY", u"LABEL"};
    named.items = {u"ID", u"B.NAME"};
    named.tables = {u"VW_BASE B"};
    named.where = u"  where ID > 1";
    ASSERT_EQ(named.run(conn, u"VW_NAMES"), 0) << open.text();
    EXPECT_EQ(named.layer_id, 0);
    EXPECT_EQ(named.raster_id, 0);
    EXPECT_EQ(narrow(named.spatial), "");
    ViewCall all;
    all.items = {u"*"};
    all.tables = {u"ZEL.VW_BASE"};
    ASSERT_EQ(all.run(conn, u"VW_ALL"), 0) << open.text();

    EXPECT_EQ(db.rows("SELECT key, label FROM zel.vw_names ORDER BY key"), "2|two 3|three");
    EXPECT_EQ(describedColumns(conn, "VW_NAMES"), "KEY,LABEL");
    EXPECT_EQ(describedColumns(conn, "VW_NAMES"), pgColumns(db, "vw_names"));
    EXPECT_EQ(describedColumns(conn, "VW_ALL"), "ID,NAME,AREA");
    EXPECT_EQ(describedColumns(conn, "VW_ALL"), pgColumns(db, "vw_all"));

    // The catalogue lists the view as one, the table not.
    ZE_REGINFO view{}, table{};
    ZES_wstrcpy(view.owner, u"ZEL");
    ZES_wstrcpy(view.table, u"VW_NAMES");
    ZES_wstrcpy(table.owner, u"ZEL");
    ZES_wstrcpy(table.table, u"VW_BASE");
    ASSERT_EQ(db_is_object_view(conn, &view), 0) << open.text();
    ASSERT_EQ(db_is_object_view(conn, &table), 0) << open.text();
    EXPECT_EQ(view.flags, DB_REG_VIEW);
    EXPECT_EQ(table.flags, 0);

    // An existing name fails in the DBMS and names the view.
    EXPECT_EQ(all.run(conn, u"VW_ALL"), -51);
    EXPECT_NE(narrow(conn->xerr.err_msg1).find("(VW_ALL)"), std::string::npos) << open.text();

    EXPECT_EQ(DB_view_drop(conn, u"vw_names"), 0) << open.text();
    EXPECT_EQ(DB_view_drop(conn, u"VW_ALL"), 0) << open.text();
    EXPECT_EQ(DB_view_drop(conn, u"VW_ALL"), -37);
    EXPECT_EQ(db.rows("SELECT count(*) FROM information_schema.views WHERE table_schema = 'zel' "
                      "AND table_name LIKE 'vw_%'"),
              "0");
    ddl(conn, "DROP TABLE ZEL.VW_BASE");
}

TEST(Db2TableViews, BadViewRequestsAreRefusedBeforeTheDbms) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    struct Case {
        const WCHAR* view;
        std::u16string item, table, where;
        int rc;
    } cases[] = {
        {u"V1; DROP TABLE X", u"ID", u"T", u"", -322},
        {u"V1", u"ID FROM T; DROP TABLE X --", u"T", u"", -322},
        {u"V1", u"ID", u"T; DROP TABLE X", u"", -322},
        {u"V1", u"ID", u"T", u"ID = 1; DROP TABLE X", -322},
        {u"V1", u"ID", u"NO_SUCH_TABLE", u"", -37},
        {u"V1", u"NO_SUCH_COLUMN", u"ZEL.TABLE_REGISTRY", u"", -38},
    };
    for (const Case& c : cases) {
        ViewCall call;
        call.items = {c.item};
        call.tables = {c.table};
        call.where = c.where;
        EXPECT_EQ(call.run(conn, c.view), c.rc) << narrow(c.item.c_str()) << " " << open.text();
    }
    EXPECT_EQ(DB_view_drop(conn, u"V1; DROP TABLE X"), -322);
}

TEST(Db2TableViews, AMultiversionViewNamesItsTable) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("INSERT INTO zel.table_registry (registration_id, database_name, owner, "
                        "table_name, object_flags, registration_date, imv_view_name) VALUES "
                        "(31, '', 'ZEL', 'PARCELS', 8, 0, 'PARCELS_MV')"));
    WCHAR table[160] = {u'x', 0};
    ASSERT_EQ(DB_is_mv_view(conn, u"parcels_mv", table), 0) << open.text();
    EXPECT_EQ(narrow(table), "PARCELS");
    ASSERT_EQ(DB_is_mv_view(conn, u"ZEL.PARCELS", table), 0) << open.text();
    EXPECT_EQ(narrow(table), "");
    ASSERT_EQ(DB_is_mv_view(conn, u"O'BRIEN.X", table), 0) << open.text();
    EXPECT_EQ(narrow(table), "");
}

TEST(Db2TableViews, AViewOverLayersAndRasterColumnsReportsThemAndCarriesTheRowId) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    const char* tables[] = {"VL_ROADS", "VL_RIVERS", "VL_IMG", "VL_IMG2"};
    const char* views[] = {"VL_V1", "VL_V2", "VL_V3", "VL_V4"};
    for (const char* v : views)
        ddl(conn, std::string("DROP VIEW ZEL.") + v);
    for (const char* t : tables) {
        ddl(conn, std::string("DROP TABLE ZEL.") + t);
        ASSERT_EQ(ddl(conn, std::string("CREATE TABLE ZEL.") + t +
                                " (OBJECTID INTEGER, NAME VARCHAR(20), SHAPE INTEGER, IMG "
                                "INTEGER)"),
                  0)
            << open.text();
    }
    ASSERT_TRUE(db.exec(
        "INSERT INTO zel.vl_roads VALUES (1, 'a', 10, 0), (2, 'b', 20, 0); DELETE FROM "
        "zel.raster_columns; INSERT INTO zel.layers (layer_id, database_name, owner, table_name, "
        "spatial_column, eflags, layer_mask, minx, miny, maxx, maxy, srid, base_layer_id) VALUES "
        "(7, 'X', 'ZEL', 'VL_ROADS', 'SHAPE', 0, 0, 0, 0, 1, 1, 0, 7), (8, 'X', 'ZEL', "
        "'VL_RIVERS', 'SHAPE', 0, 0, 0, 0, 1, 1, 0, 8); INSERT INTO zel.raster_columns "
        "(rastercolumn_id, database_name, owner, table_name, raster_column, cdate, "
        "base_rastercolumn_id, rastercolumn_mask) VALUES (5, 'X', 'ZEL', 'VL_IMG', 'IMG', 0, 5, "
        "0), (6, 'X', 'ZEL', 'VL_IMG2', 'IMG', 0, 6, 0); INSERT INTO zel.table_registry "
        "(registration_id, database_name, owner, table_name, rowid_column, object_flags, "
        "registration_date) VALUES (61, upper(current_database()), 'ZEL', 'VL_ROADS', "
        "'OBJECTID', 5, 0)"));

    // The row-id column joins both lists, qualified by the alias.
    ViewCall roads;
    roads.items = {u"SHAPE", u"R.NAME"};
    roads.tables = {u"VL_ROADS R"};
    ASSERT_EQ(roads.run(conn, u"VL_V1"), 0) << open.text();
    EXPECT_EQ(roads.layer_id, 7);
    EXPECT_EQ(narrow(roads.spatial), "SHAPE");
    EXPECT_EQ(pgColumns(db, "vl_v1"), "SHAPE,NAME,OBJECTID");
    EXPECT_EQ(db.rows("SELECT * FROM zel.vl_v1 ORDER BY objectid"), "10|a|1 20|b|2");
    // Named view columns, the table without an alias; a raster column too.
    ViewCall both;
    both.view_columns = {u"GEOM", u"PICTURE"};
    both.items = {u"VL_ROADS.SHAPE", u"VL_IMG.IMG"};
    both.tables = {u"ZEL.VL_ROADS", u"VL_IMG"};
    ASSERT_EQ(both.run(conn, u"VL_V2"), 0) << open.text();
    EXPECT_EQ(both.layer_id, 7);
    EXPECT_EQ(narrow(both.spatial), "GEOM");
    EXPECT_EQ(both.raster_id, 5);
    EXPECT_EQ(narrow(both.raster), "PICTURE");
    EXPECT_EQ(pgColumns(db, "vl_v2"), "GEOM,PICTURE,OBJECTID");
    // "*" keeps the table's own columns.
    ViewCall all;
    all.items = {u"*"};
    all.tables = {u"VL_ROADS"};
    ASSERT_EQ(all.run(conn, u"VL_V3"), 0) << open.text();
    EXPECT_EQ(all.layer_id, 7);
    EXPECT_EQ(pgColumns(db, "vl_v3"), "OBJECTID,NAME,SHAPE,IMG");

    // A second layer or raster column is refused, and nothing is made.
    ViewCall layers;
    layers.items = {u"VL_ROADS.SHAPE", u"VL_RIVERS.SHAPE"};
    layers.tables = {u"VL_ROADS", u"VL_RIVERS"};
    EXPECT_EQ(layers.run(conn, u"VL_V4"), DB_VIEW_TWO_LAYERS);
    ViewCall rasters;
    rasters.items = {u"VL_IMG.IMG", u"VL_IMG2.IMG"};
    rasters.tables = {u"VL_IMG", u"VL_IMG2"};
    EXPECT_EQ(rasters.run(conn, u"VL_V4"), DB_VIEW_TWO_RASTERS);
    EXPECT_EQ(pgColumns(db, "vl_v4"), "");

    for (const char* v : views)
        ddl(conn, std::string("DROP VIEW ZEL.") + v);
    for (const char* t : tables)
        ddl(conn, std::string("DROP TABLE ZEL.") + t);
    db.exec("DELETE FROM zel.raster_columns");
}
