// Raster columns on the test cluster: columns of each engine storage kind
// made and dropped (the tables, index and trigger PostgreSQL then reports,
// and what the trigger lets a user do), the checks before a column is made,
// definitions written and read back, the storage of the DBMS's own raster
// type refused, and a failing step undoing the earlier ones.

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "VersionedTableTestEnv.h"
#include "dbdelete.h"
#include "dbenv_flags.h"
#include "dbget_layer.h"
#include "dbinstance_list.h"
#include "dblog_io.h"
#include "dbobject.h"
#include "dbrascol.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbregistry_rowstate.h"
#include "dbs_registry.h"
#include "dbs_state_tables.h"
#include "dbsetup_tables.h"
#include "dbstate_maint.h"
#include "dbstate_select.h"
#include "dbstate_tree_tables.h"
#include "dbstream.h"
#include "dbtable_io.h"
#include "dbvedit.h"
#include "dbversion_constraints.h"
#include "shapegeom.h"
#include "sql_string.h"
#include "zelalloc.h"
#include "zelconfig.h"
#include "zeldata.h"
#include "zelrasterapi.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

std::string rascolTestNarrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// The first column of the first row of PostgreSQL's own query ("" without
// a row, "NULL" for NULL), or the error in angle brackets.
std::string rascolTestPg(const std::string& sql) {
    settle();
    PGconn* c = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(c, sql.c_str());
    std::string out;
    if (PQresultStatus(r) != PGRES_TUPLES_OK)
        out = std::string("<") + PQerrorMessage(c) + ">";
    else if (PQntuples(r) > 0)
        out = PQgetisnull(r, 0, 0) ? "NULL" : PQgetvalue(r, 0, 0);
    PQclear(r);
    PQfinish(c);
    return out;
}

// The columns of a table of zel with their PostgreSQL types and whether
// they allow NULL: "name:type:null|..." in column order ("" when missing).
std::string columnsOf(const char* table) {
    return rascolTestPg(
        std::string(
            "SELECT coalesce(string_agg(a.attname || ':' || format_type(a.atttypid, "
            "NULL) || ':' || CASE WHEN a.attnotnull THEN 'nn' ELSE 'null' END, '|' "
            "ORDER BY a.attnum), '') FROM pg_attribute a WHERE a.attrelid = to_regclass('zel.") +
        table + "') AND a.attnum > 0 AND NOT a.attisdropped");
}

// The unique constraints and indexes of a table: "name(columns)" sorted.
std::string uniqueKeysOf(const char* table) {
    return rascolTestPg(
        std::string("SELECT coalesce(string_agg(i.relname || '(' || (SELECT string_agg(a.attname, "
                    "',' ORDER BY k.n) FROM unnest(x.indkey) WITH ORDINALITY k(c, n) JOIN "
                    "pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.c) || ')', ' ' "
                    "ORDER BY i.relname), '') FROM pg_index x JOIN pg_class i ON i.oid = "
                    "x.indexrelid WHERE x.indisunique AND x.indrelid = to_regclass('zel.") +
        table + "')");
}

std::string triggersOf(const char* table) {
    return rascolTestPg(
        std::string("SELECT coalesce(string_agg(tgname, ' ' ORDER BY tgname), '') FROM "
                    "pg_trigger WHERE NOT tgisinternal AND tgrelid = to_regclass('zel.") +
        table + "')");
}

bool exists(const char* relation) {
    return rascolTestPg(std::string("SELECT to_regclass('") + relation + "') IS NOT NULL") == "t";
}

// ---- The definition cache, without a database ------------------------------------------------

struct RascolTestNoDb {
    _DB_ConnectionRecord conn;
    RascolTestNoDb() { std::memset(&conn, 0, sizeof conn); }
    ~RascolTestNoDb() { db_rastercolumn_cache_free(&conn); }
};

int32_t g_cache_time = 500;
int32_t cacheTime(void*) {
    return g_cache_time;
}

TEST(DbRasterColumnCache, EntriesServeWhileTheStampStandsAndNodesAreReused) {
    g_cache_time = 500; // the stamp an earlier run moved on
    RascolTestNoDb db;
    db.conn.server_link.rastercolumn_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&cacheTime);
    ZE_RASCOLINFO r{};
    r.id = 5;
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, u"IMAGES");
    ZES_wstrcpy(r.column, u"PHOTO");
    r.mask = 1 << 16;
    ASSERT_EQ(db_coordref_create(&r.coordref), 0);
    db_coordref_fill(&db.conn, r.coordref,
                     DB_CoordRefValues{-7, -8, 250, 0, 1, 0, 1, 3, 0, 0, 0, 0}, nullptr);
    ASSERT_EQ(db_rastercolumn_cache_add(&db.conn, &r, db_rastercolumn_get_TLM(&db.conn)), 0);
    db_coordref_free(&r.coordref);

    // Hits by id, by name and by table alone; misses for another column.
    const struct {
        LONG id;
        const char16_t* column;
        int rc;
    } looks[] = {
        {5, nullptr, 0}, {0, u"PHOTO", 0}, {0, nullptr, 0}, {0, u"SCAN", -1}, {6, nullptr, -1}};
    for (const auto& l : looks) {
        ZE_RASCOLINFO got{};
        int32_t stamp = 0;
        EXPECT_EQ(db_rastercolumn_cache_check(&db.conn, l.id, nullptr, u"ZEL", u"IMAGES", l.column,
                                              &got, &stamp),
                  l.rc);
        EXPECT_EQ(stamp, 500);
        if (l.rc == 0) {
            EXPECT_EQ(got.id, 5);
            EXPECT_EQ(got.coordref, nullptr); // asked without a reference
        }
    }
    // A caller's reference gets the cached values.
    ZE_RASCOLINFO with{};
    ASSERT_EQ(db_coordref_create(&with.coordref), 0);
    ASSERT_EQ(db_rastercolumn_cache_check(&db.conn, 5, nullptr, nullptr, nullptr, nullptr, &with,
                                          nullptr),
              0);
    double x = 0, y = 0, units = 0;
    SgCoordRefGetXY(with.coordref, &x, &y, &units);
    EXPECT_EQ(units, 250);
    int32_t srid = 0;
    SgCoordRefGetSrId(with.coordref, &srid);
    EXPECT_EQ(srid, 3);
    db_coordref_free(&with.coordref);

    // Once the server records a change the entry is stale: its node waits
    // on the spare list and serves the next entry.
    ++g_cache_time;
    ZE_RASCOLINFO got{};
    EXPECT_EQ(
        db_rastercolumn_cache_check(&db.conn, 5, nullptr, nullptr, nullptr, nullptr, &got, nullptr),
        -1);
    EXPECT_EQ(*db_get_rastercolumn_cache_handle(&db.conn), nullptr);
    DB_RascolCacheNode* spare = *db_get_rastercolumn_free_handle(&db.conn);
    ASSERT_NE(spare, nullptr);
    ASSERT_EQ(db_rastercolumn_cache_add(&db.conn, &r, g_cache_time), 0);
    EXPECT_EQ(*db_get_rastercolumn_cache_handle(&db.conn), spare);
    EXPECT_EQ(*db_get_rastercolumn_free_handle(&db.conn), nullptr);
    // A deleted definition is forgotten.
    db_rastercolumn_cache_delete(&db.conn, nullptr, 5);
    EXPECT_EQ(
        db_rastercolumn_cache_check(&db.conn, 5, nullptr, nullptr, nullptr, nullptr, &got, nullptr),
        -1);
}

struct RasterLayer : CatalogLayer {
    ~RasterLayer() {
        db_rastercolumn_cache_free(get());
        db_cache_free(get()); // statements kept by the state operations
    }
};

// RASTER_COLUMNS, LAYERS and SPATIAL_REFERENCES of zel, a DBTUNE table with
// the keywords DEFAULTS (the built-in raster storage clauses) and BLOBS
// (RASTER_STORAGE BLOB), GEOR (RASTER_STORAGE SDO_GEORASTER), and the
// business table ZEL.IMAGES (name, objectid, an integer column taken).
void rasterInstance(RasterLayer& c) {
    raw("DO $$DECLARE r record; BEGIN FOR r IN SELECT c.relname FROM pg_class c JOIN "
        "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = 'zel' AND c.relkind IN "
        "('r', 'v') AND c.relname ~ '^zel_(ras|bnd|aux|blk)_[0-9]+$' LOOP EXECUTE "
        "format('DROP TABLE IF EXISTS zel.%I CASCADE', r.relname); END LOOP; END$$");
    startWithout({"TABLE zel.raster_columns", "TABLE zel.images", "TABLE zel.a7",
                  "TABLE zel.table_registry"});
    layerTables(c);
    dbtuneTable(c, {{"DEFAULTS", "RAS_STORAGE", "PCTFREE 0 INITRANS 4"},
                    {"DEFAULTS", "RAS_INDEX_ID", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "BND_STORAGE", "PCTFREE 0 INITRANS 4"},
                    {"DEFAULTS", "BND_INDEX_ID", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "BND_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "AUX_STORAGE", "PCTFREE 0 INITRANS 4"},
                    {"DEFAULTS", "AUX_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "BLK_STORAGE", "PCTFREE 0 INITRANS 4"},
                    {"DEFAULTS", "BLK_INDEX_COMPOSITE", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "B_INDEX_RASTER", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"DEFAULTS", "A_INDEX_RASTER", "PCTFREE 0 INITRANS 4 NOLOGGING"},
                    {"BLOBS", "RASTER_STORAGE", "blob"},
                    {"GEOR", "RASTER_STORAGE", "SDO_GEORASTER"}});
    Storage st;
    ASSERT_EQ(DB_instance_rascol_table_create(c.get(), st.p), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(as(c, "CREATE TABLE images (name NVARCHAR2(20), objectid INTEGER NOT NULL, "
                    "taken INTEGER)"),
              0);
    db_rastercolumn_cache_free(c.get());
}

// A raster column record of ZEL.IMAGES: id, column, mask, keyword.
ZE_RASCOLINFO columnOf(LONG id, const char16_t* column, LONG mask,
                       const char16_t* keyword = u"DEFAULTS") {
    ZE_RASCOLINFO r;
    std::memset(&r, 0, sizeof r);
    std::memcpy(r.tag, "RaC", 4);
    r.id = id;
    ZES_wstrcpy(r.table, u"images");
    ZES_wstrcpy(r.column, column);
    ZES_wstrcpy(r.description, u"aerial photos");
    ZES_wstrcpy(r.config_keyword, keyword);
    r.minimum_id = 1;
    r.mask = mask;
    return r;
}

ZE_REGINFO imagesReg(LONG flags = 3) {
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    std::memcpy(reg.tag, "ReG", 4);
    reg.id = 7;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"IMAGES");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    reg.flags = flags;
    reg.minimum_id = 1;
    return reg;
}

// The server's order of calls that makes a raster column: 0 or the first
// failure.
int makeColumn(RasterLayer& c, ZE_RASCOLINFO* r, const ZE_REGINFO& reg) {
    int rc = DB_rastercolumn_verify_table(c.get(), r);
    if (rc == 0)
        rc = DB_sp_rastercolumn_def_insert(c.get(), r);
    if (rc == 0)
        rc = DB_rastercolumn_grant_zel_privileges(c.get(), r, 1);
    if (rc == 0)
        rc = DB_rastercolumn_create_tables(c.get(), r);
    if (rc == 0)
        rc = DB_rastercolumn_alter_user_table(c.get(), r, &reg);
    db_transaction_commit(c.get());
    return rc;
}

// ... and removes it.
int dropColumn(RasterLayer& c, const ZE_RASCOLINFO* r, const ZE_REGINFO& reg) {
    int rc = DB_rastercolumn_set_null(c.get(), r, &reg);
    if (rc == 0 || rc == ZE_TABLE_NOEXIST)
        rc = DB_rastercolumn_drop_tables(c.get(), r);
    if (rc == 0)
        rc = DB_sp_rastercolumn_def_delete(c.get(), r->id);
    db_transaction_commit(c.get());
    return rc;
}

const char* const kBandColumns =
    "rasterband_id:numeric:nn|sequence_nbr:numeric:nn|raster_id:numeric:nn|name:nvarchar2:null|"
    "band_flags:numeric:nn|band_width:numeric:nn|band_height:numeric:nn|band_types:numeric:nn|"
    "block_width:numeric:nn|block_height:numeric:nn|block_origin_x:float_b64:nn|"
    "block_origin_y:float_b64:nn|eminx:float_b64:nn|eminy:float_b64:"
    "nn|emaxx:float_b64:nn|emaxy:float_b64:nn|cdate:numeric:nn|mdate:"
    "numeric:nn";

TEST(DbRasterColumnOnPg, EachEngineStorageKindMakesItsTablesIndexAndTrigger) {
    ORA_NEED_PG();
    const struct {
        LONG mask;
        const char16_t* keyword;
        const char* lob; // the type of the tile and object columns
        bool pretty;     // statements written in lines (ZELPRETTYSQL)
    } cases[] = {
        {1 << 16, u"DEFAULTS", "blob", false},    // BLOB chosen by the client
        {0, u"BLOBS", "blob", true},              // BLOB by the keyword
        {0, u"DEFAULTS", "long_raw", false},      // none chosen: LONG RAW
        {3 << 16, u"DEFAULTS", "long_raw", true}, // LONG RAW chosen
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lob);
        struct Pretty {
            explicit Pretty(bool on) {
                if (on) {
                    ZES_setenv("ZELPRETTYSQL", "1");
                    db_env_flags_reread();
                }
            }
            ~Pretty() {
                ZES_unsetenv("ZELPRETTYSQL");
                db_env_flags_reread();
            }
        } pretty(k.pretty);
        RasterLayer c;
        ASSERT_TRUE(connectUser(c, "zel"));
        rasterInstance(c);
        ZE_RASCOLINFO r = columnOf(5, u"photo", k.mask, k.keyword);
        const ZE_REGINFO reg = imagesReg();
        ASSERT_EQ(makeColumn(c, &r, reg), 0) << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_EQ(rascolTestNarrow(r.owner), "ZEL");
        EXPECT_EQ(rascolTestNarrow(r.table), "IMAGES");
        EXPECT_EQ(rascolTestNarrow(r.column), "PHOTO");

        EXPECT_EQ(columnsOf("zel_ras_5"),
                  "raster_id:numeric:nn|raster_flags:numeric:null|description:nvarchar2:null");
        EXPECT_EQ(columnsOf("zel_bnd_5"), kBandColumns);
        EXPECT_EQ(columnsOf("zel_aux_5"), std::string("rasterband_id:numeric:nn|type:numeric:nn|"
                                                      "object:") +
                                              k.lob + ":nn");
        EXPECT_EQ(columnsOf("zel_blk_5"), std::string("rasterband_id:numeric:nn|rrd_factor:"
                                                      "numeric:nn|row_nbr:numeric:nn|col_nbr:"
                                                      "numeric:nn|block_data:") +
                                              k.lob + ":nn");
        EXPECT_EQ(uniqueKeysOf("zel_ras_5"), "zel_ras_5_uk(raster_id)");
        EXPECT_EQ(uniqueKeysOf("zel_bnd_5"),
                  "zel_bnd_5_uk1(rasterband_id) zel_bnd_5_uk2(raster_id,sequence_nbr)");
        EXPECT_EQ(uniqueKeysOf("zel_aux_5"), "zel_aux_5_uk(rasterband_id,type)");
        EXPECT_EQ(uniqueKeysOf("zel_blk_5"),
                  "zel_blk_5_uk(rasterband_id,rrd_factor,row_nbr,col_nbr)");
        EXPECT_EQ(columnsOf("images"),
                  "name:nvarchar2:null|objectid:numeric:nn|taken:numeric:null|photo:numeric:null");
        EXPECT_EQ(uniqueKeysOf("images"), "zel_rix_5(photo)");
        EXPECT_EQ(triggersOf("images"), "raster_layer_5");

        // The trigger: a business row names an existing raster only, and a
        // row that lets its raster go marks it.
        EXPECT_NE(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 9)"), 0);
        EXPECT_EQ(run("INSERT INTO zel.zel_ras_5 (raster_id) VALUES (9)"), 0);
        EXPECT_EQ(run("INSERT INTO zel.zel_ras_5 (raster_id) VALUES (10)"), 0);
        EXPECT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 9)"), 0);
        EXPECT_NE(run("UPDATE zel.images SET photo = 10 WHERE objectid = 1"), 0);
        EXPECT_EQ(
            rascolTestPg("SELECT coalesce(raster_flags::text, 'NULL') FROM zel.zel_ras_5 WHERE "
                         "raster_id = 9"),
            "NULL");
        EXPECT_EQ(run("DELETE FROM zel.images WHERE objectid = 1"), 0);
        EXPECT_EQ(rascolTestPg("SELECT raster_flags FROM zel.zel_ras_5 WHERE raster_id = 9"), "9");

        ASSERT_EQ(dropColumn(c, &r, reg), 0)
            << rascolTestNarrow(c->xerr.err_msg1) << rascolTestNarrow(c->xerr.err_msg2);
        for (const char* t : {"zel.zel_ras_5", "zel.zel_bnd_5", "zel.zel_aux_5", "zel.zel_blk_5"})
            EXPECT_FALSE(exists(t)) << t;
        EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.raster_columns"), "0");
        // Dropping a column whose tables are gone already succeeds.
        EXPECT_EQ(DB_rastercolumn_drop_tables(c.get(), &r), 0);
    }
}

// Without another test's raster data table ZEL_RDT_5 and the system data
// of the rasters it held (rows that outlive a dropped table).
void withoutRasterDataTable5() {
    raw("DROP TABLE IF EXISTS zel.zel_rdt_5 CASCADE");
    raw("DELETE FROM mdsys.sdo_geor_sysdata_table WHERE sdo_owner = 'ZEL' AND rdt_table_name = "
        "'ZEL_RDT_5'");
}

// A column of the DBMS's raster type, chosen by the client or by the
// keyword: its raster data table, the business table's column with its
// unique raster id and its trigger, which keeps the system data of the
// rasters in use and takes a raster's blocks with its row; an existing
// column of that type is registered as it is and never dropped.
TEST(DbRasterColumnOnPg, AGeoRasterColumnMakesItsDataTableColumnAndTrigger) {
    ORA_NEED_PG();
    const std::pair<LONG, const char16_t*> kinds[] = {{LONG(2 << 16), u"DEFAULTS"}, {0, u"GEOR"}};
    for (const auto& k : kinds) {
        RasterLayer c;
        ASSERT_TRUE(connectUser(c, "zel"));
        rasterInstance(c);
        withoutRasterDataTable5();
        ZE_RASCOLINFO r = columnOf(5, u"photo", k.first, k.second);
        const ZE_REGINFO reg = imagesReg();
        ASSERT_EQ(makeColumn(c, &r, reg), 0) << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_EQ(db_raster_storage_kind(r.mask), DB_RASTER_GEORASTER);
        EXPECT_EQ(columnsOf("zel_rdt_5"),
                  "rasterid:numeric:nn|pyramidlevel:numeric:nn|bandblocknumber:numeric:nn|"
                  "rowblocknumber:numeric:nn|columnblocknumber:numeric:nn|blockmbr:mdsys.sdo_"
                  "geometry:null|rasterblock:blob:null");
        EXPECT_EQ(columnsOf("images"), "name:nvarchar2:null|objectid:numeric:nn|taken:numeric:"
                                       "null|photo:sdo_georaster:null");
        EXPECT_EQ(triggersOf("images"), "geor_layer_5");
        // A raster comes into a row with its blocks; a second row cannot
        // hold the same raster; the row's delete takes the blocks.
        const std::string raster =
            "mdsys.sdo_georaster(20001, NULL, 'ZEL_RDT_5', 3, '<georasterMetadata/>')";
        EXPECT_EQ(run("INSERT INTO zel.zel_rdt_5 (rasterid, pyramidlevel, bandblocknumber, "
                      "rowblocknumber, columnblocknumber, rasterblock) VALUES (3, 0, 0, 0, 0, "
                      "'\\x0102')"),
                  0);
        EXPECT_EQ(
            run(("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, " + raster + ")")
                    .c_str()),
            0);
        EXPECT_EQ(rascolTestPg(
                      "SELECT table_name || ' ' || column_name || ' ' || rdt_table_name || ' ' || "
                      "raster_id FROM mdsys.sdo_geor_sysdata_table"),
                  "IMAGES PHOTO ZEL_RDT_5 3");
        EXPECT_NE(
            run(("INSERT INTO zel.images (name, objectid, photo) VALUES ('b', 2, " + raster + ")")
                    .c_str()),
            0);
        EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_rdt_5"), "1");
        EXPECT_EQ(run("DELETE FROM zel.images WHERE objectid = 1"), 0);
        EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_rdt_5"), "0");
        EXPECT_EQ(rascolTestPg("SELECT count(*) FROM mdsys.sdo_geor_sysdata_table"), "0");
        LONG max = -1;
        EXPECT_EQ(DB_raster_get_max_id(c.get(), 5, &max), 0) << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_EQ(max, 0);
        // A view's raster column shows the base column's raster data table.
        EXPECT_EQ(run("INSERT INTO zel.zel_rdt_5 (rasterid, pyramidlevel, bandblocknumber, "
                      "rowblocknumber, columnblocknumber) VALUES (8, 0, 0, 0, 0)"),
                  0);
        raw("DROP VIEW IF EXISTS zel.images_v CASCADE");
        ASSERT_EQ(as(c, "CREATE VIEW images_v AS SELECT objectid, photo FROM images"), 0);
        ZE_RASCOLINFO v = columnOf(6, u"photo", (2 << 16) | DB_RASCOL_OF_VIEW);
        ZES_wstrcpy(v.table, u"IMAGES_V");
        ZES_wstrcpy(v.owner, u"ZEL");
        v.base_id = 5;
        ASSERT_EQ(DB_rastercolumn_create_views(c.get(), &v), 0)
            << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_EQ(rascolTestPg("SELECT string_agg(rasterid::text, ',') FROM zel.zel_rdt_6"), "8");
        ASSERT_EQ(DB_rastercolumn_drop_views(c.get(), &v), 0);
        EXPECT_FALSE(exists("zel.zel_rdt_6"));
        EXPECT_EQ(run("DELETE FROM zel.zel_rdt_5"), 0);
        raw("DROP VIEW IF EXISTS zel.images_v CASCADE");

        ASSERT_EQ(dropColumn(c, &r, reg), 0) << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_FALSE(exists("zel.zel_rdt_5"));
    }
    // An existing column of the type: registered over, nothing made.
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    ASSERT_EQ(as(c, "ALTER TABLE images ADD (scan SDO_GEORASTER)"), 0);
    ZE_RASCOLINFO r = columnOf(6, u"scan", 0);
    ASSERT_EQ(DB_rastercolumn_verify_table(c.get(), &r), 0);
    EXPECT_EQ(r.mask, (2 << 16) | DB_RASCOL_EXISTING_GEORASTER);
    ZE_RASCOLINFO blob = columnOf(6, u"scan", (1 << 16) | DB_RASCOL_STORAGE_CHOSEN);
    EXPECT_EQ(DB_rastercolumn_verify_table(c.get(), &blob), DB_RAS_INVALID_COLUMN_TYPE);
    const ZE_REGINFO reg = imagesReg();
    EXPECT_EQ(DB_rastercolumn_create_tables(c.get(), &r), 0);
    EXPECT_EQ(DB_rastercolumn_alter_user_table(c.get(), &r, &reg), 0);
    EXPECT_FALSE(exists("zel.zel_rdt_6"));
    EXPECT_EQ(triggersOf("images"), "");
}

// A GeoRaster column's statistics and colour maps live in each raster's
// metadata document: stored into it (a colour map under subLayer 1,
// statistics under the band's subLayer, added when missing, replaced when
// there), read back as the engine's serialized objects, and removed.
TEST(DbRasterColumnOnPg, GeoRasterBandObjectsLiveInTheMetadata) {
    EXPECT_EQ(db_oci_xml_db_available(), 1); // the 10g build's XML DB support
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    withoutRasterDataTable5();
    ZE_RASCOLINFO r = columnOf(5, u"photo", 2 << 16);
    const ZE_REGINFO reg = imagesReg();
    ASSERT_EQ(makeColumn(c, &r, reg), 0) << rascolTestNarrow(c->xerr.err_msg1);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, "
                  "mdsys.sdo_georaster(20001, NULL, 'ZEL_RDT_5', 4, '<georasterMetadata "
                  "xmlns=\"urn:zel:georaster\"><objectInfo/><rasterInfo/>"
                  "<layerInfo><layerDimension>BAND</layerDimension></layerInfo>"
                  "</georasterMetadata>'))"),
              0);
    const auto serialized = [](const ZE_RASBAND_COLORMAP& m) {
        unsigned char* blob = nullptr;
        LONG n = 0;
        EXPECT_EQ(ZES_rasterband_colormap_serialize(&m, &blob, &n), 0);
        std::string out(reinterpret_cast<char*>(blob), size_t(n));
        ZES_free(blob);
        return out;
    };
    const auto read = [&](LONG layer, LONG type, int* rc) {
        void* data = nullptr;
        LONG n = 0;
        *rc = DB_rasterband_get_serialized_object(c.get(), 5, 4, layer, type, &data, &n);
        std::string out(static_cast<char*>(data), data != nullptr ? size_t(n) : 0);
        std::free(data);
        return out;
    };
    int rc = 0;
    // A colour map of three entries, then one with a red of 300 (two-byte
    // components) in its place.
    unsigned char rgb[9] = {255, 0, 0, 0, 128, 0, 10, 20, 30};
    ZE_RASBAND_COLORMAP map{1, 0, 3, rgb};
    const std::string first = serialized(map);
    ASSERT_EQ(DB_rasterband_set_serialized_object(c.get(), 5, 4, 1, 3, first.data(),
                                                  LONG(first.size()), 1),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    EXPECT_EQ(
        rascolTestPg(
            "SELECT xpath_exists('/g:georasterMetadata/g:layerInfo/g:subLayer[g:layerNumber=1]"
            "/g:colorMap/g:colors/g:cell[@value=\"2\" and @blue=\"30\"]', (photo).metadata, "
            "ARRAY[ARRAY['g', 'urn:zel:georaster']]) FROM zel.images"),
        "t");
    EXPECT_EQ(read(1, 3, &rc), first);
    EXPECT_EQ(rc, 0);
    uint16_t wide[6] = {300, 0, 0, 1, 2, 3};
    ZE_RASBAND_COLORMAP map2{1, 1, 2, wide};
    const std::string second = serialized(map2);
    ASSERT_EQ(DB_rasterband_set_serialized_object(c.get(), 5, 4, 1, 3, second.data(),
                                                  LONG(second.size()), 1),
              0);
    EXPECT_EQ(read(1, 3, &rc), second);
    EXPECT_EQ(rascolTestPg(
                  "SELECT count(*) FROM zel.images, unnest(xpath('//g:colorMap', (photo).metadata, "
                  "ARRAY[ARRAY['g', 'urn:zel:georaster']]))"),
              "1");
    // Statistics of band 2: a subLayer of its own; read back with median,
    // mode and bin function 0.
    double histogram[3] = {4, 0, 7};
    ZE_RASBAND_STATS st{};
    st.min = 1.5;
    st.max = 250;
    st.mean = 99.25;
    st.stddev = 12.5;
    st.bin_function = 0;
    st.num_bins = 3;
    st.histogram = histogram;
    unsigned char* blob = nullptr;
    LONG n = 0;
    ASSERT_EQ(ZES_rasterband_stats_serialize(&st, &blob, &n), 0);
    const std::string stats(reinterpret_cast<char*>(blob), size_t(n));
    ZES_free(blob);
    ASSERT_EQ(DB_rasterband_set_serialized_object(c.get(), 5, 4, 2, 2, stats.data(),
                                                  LONG(stats.size()), 1),
              0);
    EXPECT_EQ(read(2, 2, &rc), stats);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(rascolTestPg(
                  "SELECT count(*) FROM zel.images, unnest(xpath('//g:subLayer', (photo).metadata, "
                  "ARRAY[ARRAY['g', 'urn:zel:georaster']]))"),
              "2");
    read(3, 2, &rc);
    EXPECT_EQ(rc, -311);
    // The colour map removed: a colour map of one four-component zero entry.
    ASSERT_EQ(DB_rasterband_set_serialized_object(c.get(), 5, 4, 1, 3, nullptr, -1, 1), 0);
    unsigned char none[4] = {0, 0, 0, 0};
    ZE_RASBAND_COLORMAP zero{2, 0, 1, none};
    EXPECT_EQ(read(1, 3, &rc), serialized(zero));
    // Other kinds have no place there; a raster the table lacks is none.
    EXPECT_EQ(DB_rasterband_set_serialized_object(c.get(), 5, 4, 1, 4, "abcd", 4, 1), -210);
    read(1, 3, &rc);
    EXPECT_EQ(rc, 0);
    void* data = nullptr;
    EXPECT_EQ(DB_rasterband_get_serialized_object(c.get(), 5, 99, 1, 3, &data, &n), -235);
    ASSERT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

int32_t g_stamp = 100;
int32_t stampOf(void*) {
    return g_stamp;
}

TEST(DbRasterColumnOnPg, DefinitionsAreWrittenReadListedAndDeleted) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    c->server_link.rastercolumn_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&stampOf);
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    ASSERT_EQ(makeColumn(c, &r, imagesReg()), 0) << rascolTestNarrow(c->xerr.err_msg1);
    // A second column with a spatial reference (srid 2 of the fixture).
    ASSERT_EQ(as(c, "ALTER TABLE images ADD (scan INTEGER)"), 0);
    ZE_RASCOLINFO s = columnOf(6, u"scan", 1 << 16);
    ZES_wstrcpy(s.description, u"");
    ASSERT_EQ(db_coordref_create(&s.coordref), 0);
    db_coordref_fill(c.get(), s.coordref,
                     DB_CoordRefValues{-1000, -2000, 5000, 0, 1, 0, 1, 0, 4, 0, 0, 0}, u"OTHER");
    ASSERT_EQ(makeColumn(c, &s, imagesReg()), 0) << rascolTestNarrow(c->xerr.err_msg1);
    db_coordref_free(&s.coordref);
    EXPECT_EQ(
        rascolTestPg(
            "SELECT string_agg(rastercolumn_id || ':' || coalesce(description, '-') || ':' || "
            "coalesce(database_name, '-') || ':' || owner || '.' || table_name || '.' || "
            "raster_column || ':' || rastercolumn_mask || ':' || coalesce(srid::text, '-') "
            "|| ':' || (abs(cdate - extract(epoch FROM now())) < 600), ' ' ORDER BY "
            "rastercolumn_id) FROM zel.raster_columns"),
        "5:aerial photos:-:ZEL.IMAGES.PHOTO:65536:-:true "
        "6:-:-:ZEL.IMAGES.SCAN:65536:2:true");

    const struct {
        const char16_t* table;
        const char16_t* column;
        LONG id; // 0: none
    } names[] = {{u"images", u"photo", 5},    {u"ZEL.IMAGES", u"SCAN", 6},
                 {u"zel.images", nullptr, 5}, {u"images", u"taken", 0},
                 {u"nothing", nullptr, 0},    {u"alice.images", u"photo", 0}};
    for (const auto& n : names) {
        SCOPED_TRACE(rascolTestNarrow(n.table));
        ZE_RASCOLINFO got{};
        const int rc =
            DB_rastercolumn_get_info_by_name(c.get(), nullptr, n.table, n.column, nullptr, &got);
        if (n.id == 0) {
            EXPECT_EQ(rc, DB_RAS_COLUMN_NOT_FOUND);
            continue;
        }
        ASSERT_EQ(rc, 0);
        // Without a column: one of the table's raster columns.
        if (n.column != nullptr)
            EXPECT_EQ(got.id, n.id);
        else
            EXPECT_TRUE(got.id == 5 || got.id == 6) << got.id;
        EXPECT_EQ(rascolTestNarrow(got.owner), "ZEL");
        EXPECT_EQ(got.privileges, 30);
        EXPECT_EQ(got.coordref, nullptr); // asked without one
    }

    // By id, from the database and then from the cache, with a reference.
    for (int pass = 0; pass < 2; ++pass) {
        ZE_RASCOLINFO got{};
        ASSERT_EQ(db_coordref_create(&got.coordref), 0);
        ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 6, &got), 0);
        EXPECT_EQ(rascolTestNarrow(got.column), "SCAN");
        EXPECT_EQ(rascolTestNarrow(got.description), "");
        EXPECT_EQ(rascolTestNarrow(got.config_keyword), "DEFAULTS");
        EXPECT_EQ(got.minimum_id, 1);
        EXPECT_EQ(got.mask, 1 << 16);
        ASSERT_NE(got.coordref, nullptr);
        double x = 0, y = 0, units = 0;
        SgCoordRefGetXY(got.coordref, &x, &y, &units);
        EXPECT_EQ(x, -1000);
        EXPECT_EQ(units, 5000);
        int32_t srid = 0;
        SgCoordRefGetSrId(got.coordref, &srid);
        EXPECT_EQ(srid, 2);
        db_coordref_free(&got.coordref);
    }
    ZE_RASCOLINFO none{};
    EXPECT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 99, &none), DB_RAS_COLUMN_NOT_FOUND);

    // An update and a rename: served from the cache until the server's time
    // of the last raster column change moves on.
    ZE_RASCOLINFO u = r;
    ZES_wstrcpy(u.description, u"orthophotos");
    u.minimum_id = 40;
    ASSERT_EQ(DB_sp_rastercolumn_def_update(c.get(), &u), 0) << rascolTestNarrow(c->xerr.err_msg2);
    ASSERT_EQ(DB_sp_rastercolumn_def_rename(c.get(), 5, u"PICTURES"), 0);
    db_transaction_commit(c.get());
    ZE_RASCOLINFO got{};
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 5, &got), 0);
    EXPECT_EQ(rascolTestNarrow(got.table), "IMAGES");
    ++g_stamp;
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 5, &got), 0);
    EXPECT_EQ(rascolTestNarrow(got.table), "PICTURES");
    EXPECT_EQ(rascolTestNarrow(got.description), "orthophotos");
    EXPECT_EQ(got.minimum_id, 40);
    ASSERT_EQ(DB_sp_rastercolumn_def_rename(c.get(), 5, u"IMAGES"), 0);
    ++g_stamp;

    // The column registry's record of a raster column names it.
    for (const char16_t* name : {u"PHOTO", u"TAKEN"}) {
        REGISTERED_COLUMN col{};
        ZES_wstrcpy(col.owner, u"ZEL");
        ZES_wstrcpy(col.table, u"IMAGES");
        ZES_wstrcpy(col.column, name);
        col.column_type = ZE_RASTER_TYPE;
        ASSERT_EQ(db_registered_column_set_object_id(c.get(), &col), 0);
        const bool photo = name[0] == u'P';
        EXPECT_EQ(col.object_id, photo ? 5 : 0);
        EXPECT_EQ(col.flags, photo ? 0x80000 : 0);
        EXPECT_EQ(rascolTestNarrow(col.description), photo ? "orthophotos" : "");
    }

    LONG count = 0;
    ZE_RASCOLINFO* list = nullptr;
    ASSERT_EQ(DB_rastercolumn_get_info_list(c.get(), &list, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].id, 5);
    EXPECT_EQ(list[0].coordref, nullptr);
    EXPECT_EQ(list[1].id, 6);
    EXPECT_NE(list[1].coordref, nullptr);
    DB_rastercolumn_info_list_free(list, count);

    ASSERT_EQ(dropColumn(c, &s, imagesReg()), 0);
    EXPECT_EQ(DB_sp_rastercolumn_def_delete(c.get(), 6), DB_RAS_COLUMN_NOT_FOUND);
    EXPECT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 6, &got), DB_RAS_COLUMN_NOT_FOUND);
    ASSERT_EQ(dropColumn(c, &r, imagesReg()), 0);
    ASSERT_EQ(DB_rastercolumn_get_info_list(c.get(), &list, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(list, nullptr);
}

TEST(DbRasterColumnOnPg, ColumnsThatCannotBeRasterColumnsAreRefused) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    ASSERT_EQ(as(c, "ALTER TABLE images ADD (label NVARCHAR2(10), fixed INTEGER DEFAULT 0 NOT "
                    "NULL)"),
              0);
    const struct {
        const char16_t* table;
        const char16_t* owner;
        const char16_t* column;
        LONG mask;
        const char16_t* keyword;
        int rc;
    } cases[] = {
        {u"alice.images", u"", u"photo", 0, u"DEFAULTS", DB_RAS_NOT_OWNER},
        {u"images", u"ALICE", u"photo", 0, u"DEFAULTS", DB_RAS_NOT_OWNER},
        {u"images", u"", u"images", 0, u"DEFAULTS", DB_RAS_COLUMN_NAMED_AS_TABLE},
        {u"images", u"", u"label", 0, u"DEFAULTS", DB_RAS_INVALID_COLUMN_TYPE},
        {u"images", u"", u"fixed", 0, u"DEFAULTS", DB_RAS_COLUMN_NOT_NULLABLE},
        {u"images", u"", u"photo", 0, u"NOSUCHKEYWORD", DB_DBTUNE_KEYWORD_UNKNOWN},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(rascolTestNarrow(k.column));
        ZE_RASCOLINFO r = columnOf(5, k.column, k.mask, k.keyword);
        ZES_wstrcpy(r.table, k.table);
        ZES_wstrcpy(r.owner, k.owner);
        EXPECT_EQ(DB_rastercolumn_verify_table(c.get(), &r), k.rc);
    }
    const ZE_REGINFO reg = imagesReg();

    // An existing nullable integer column holding only nulls is taken (the
    // chosen-kind bit cleared); one value refuses it.
    ZE_RASCOLINFO r = columnOf(5, u"taken", (1 << 16) | DB_RASCOL_STORAGE_CHOSEN);
    ASSERT_EQ(DB_rastercolumn_verify_table(c.get(), &r), 0);
    EXPECT_EQ(r.mask, 1 << 16);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, taken) VALUES ('a', 1, 3)"), 0);
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(c.get(), &r), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(c.get(), &r), 0);
    EXPECT_EQ(DB_rastercolumn_alter_user_table(c.get(), &r, &reg), DB_RAS_COLUMN_HAS_VALUES);
    EXPECT_EQ(triggersOf("images"), "");
    ASSERT_EQ(run("UPDATE zel.images SET taken = NULL"), 0);
    EXPECT_EQ(DB_rastercolumn_alter_user_table(c.get(), &r, &reg), 0);
    EXPECT_EQ(triggersOf("images"), "raster_layer_5");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

// A definition list whose read fails hands out nothing.
TEST(DbRasterColumnOnPg, AFailedListLeavesNoList) {
    ORA_NEED_PG();
    {
        RasterLayer setup;
        ASSERT_TRUE(connectUser(setup, "zel"));
        rasterInstance(setup);
        ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
        ASSERT_EQ(makeColumn(setup, &r, imagesReg()), 0);
    }
    RasterLayer c;
    ASSERT_TRUE(connectUser(
        c, "zel",
        {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1013, "ORDER BY rastercolumn_id"}}));
    ZE_RASCOLINFO* list = reinterpret_cast<ZE_RASCOLINFO*>(&c);
    LONG count = 9;
    EXPECT_EQ(DB_rastercolumn_get_info_list(c.get(), &list, &count), DB_ERR_DBMS);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(c->xerr.ext_error, 1013);
    // A missing business table answers -37 and records nothing.
    db_clear_zel_error(c.get());
    ZE_RASCOLINFO other = columnOf(5, u"photo", 1 << 16);
    ZES_wstrcpy(other.owner, u"ALICE");
    ZES_wstrcpy(other.table, u"NOSUCH");
    EXPECT_EQ(DB_rastercolumn_grant_zel_privileges(c.get(), &other, 1), ZE_TABLE_NOEXIST);
    EXPECT_EQ(c->xerr.zel_error, 0);
    EXPECT_EQ(c->xerr.ext_error, 0);
}

// A failing statement of a step undoes the statements of that step that
// ran before it, and the first failure is what the caller gets.
TEST(DbRasterColumnOnPg, AFailingStepUndoesItsEarlierStatements) {
    ORA_NEED_PG();
    const struct {
        const char* match; // the statement that fails
        bool tables;       // the table step (else the business-table step)
    } cases[] = {
        {"CREATE TABLE ZEL.ZEL_BND_", true},
        {"CREATE TABLE ZEL.ZEL_BLK_", true},
        {"CREATE UNIQUE INDEX", false},
        {"CREATE OR REPLACE TRIGGER", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.match);
        {
            RasterLayer setup;
            ASSERT_TRUE(connectUser(setup, "zel"));
            rasterInstance(setup);
        }
        RasterLayer c;
        ASSERT_TRUE(connectUser(c, "zel",
                                {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1652, k.match}}));
        ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
        const ZE_REGINFO reg = imagesReg();
        ASSERT_EQ(DB_rastercolumn_verify_table(c.get(), &r), 0);
        ASSERT_EQ(DB_sp_rastercolumn_def_insert(c.get(), &r), 0);
        if (!k.tables) {
            ASSERT_EQ(DB_rastercolumn_create_tables(c.get(), &r), 0);
        }
        const int rc = k.tables ? DB_rastercolumn_create_tables(c.get(), &r)
                                : DB_rastercolumn_alter_user_table(c.get(), &r, &reg);
        EXPECT_EQ(rc, DB_ERR_DBMS);
        EXPECT_EQ(c->xerr.ext_error, 1652);
        db_transaction_commit(c.get());
        if (k.tables) {
            for (const char* t :
                 {"zel.zel_ras_5", "zel.zel_bnd_5", "zel.zel_aux_5", "zel.zel_blk_5"})
                EXPECT_FALSE(exists(t)) << t;
        } else {
            EXPECT_TRUE(exists("zel.zel_ras_5"));
            EXPECT_EQ(columnsOf("images"),
                      "name:nvarchar2:null|objectid:numeric:nn|taken:numeric:null");
            EXPECT_FALSE(exists("zel.zel_rix_5"));
            EXPECT_EQ(triggersOf("images"), "");
        }
    }
}

} // namespace

namespace {

// What PostgreSQL lets a user do with a table of zel: "S U I D" letters.
std::string privilegesOf(const char* user, const std::string& table) {
    std::string out;
    for (const char* p : {"SELECT", "UPDATE", "INSERT", "DELETE"})
        if (rascolTestPg("SELECT has_table_privilege('" + std::string(user) + "', 'zel." + table +
                         "', '" + p + "')") == "t")
            out += p[0];
    return out.empty() ? "-" : out;
}

// The business table's privileges, then those of the four per-column tables
// (which always agree): "business/columns", or "business/differ".
std::string accessOf(const char* user) {
    const std::string business = privilegesOf(user, "images");
    const std::string ras = privilegesOf(user, "zel_ras_5");
    for (const char* t : {"zel_bnd_5", "zel_aux_5", "zel_blk_5"})
        if (privilegesOf(user, t) != ras)
            return business + "/differ";
    return business + "/" + ras;
}

TEST(DbRasterColumnOnPg, AccessIsGrantedAndRevokedOnTheTableAndItsRasterTables) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    raw("REVOKE ALL ON zel.images FROM alice");
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    ASSERT_EQ(makeColumn(c, &r, imagesReg()), 0);
    EXPECT_EQ(accessOf("alice"), "-/-");
    // The access test of a stream, in alice's own connection.
    RasterLayer a;
    ASSERT_TRUE(connectUser(a, "alice"));
    ZE_RASCOLINFO probe = r;
    EXPECT_EQ(db_rastercolumn_get_access(a.get(), u"ALICE", &probe), DB_ERR_NO_PRIVILEGE);
    EXPECT_EQ(db_rastercolumn_get_access(c.get(), u"ZEL", &probe), 0);
    EXPECT_EQ(probe.privileges, 30);

    // Each step: the privileges granted (positive) or revoked (negative),
    // the result and what alice may then do.
    const struct {
        LONG grant, revoke;
        int rc;
        const char* access;
    } steps[] = {
        {DB_GRANT_UPDATE, 0, 0, "SU/SUID"},
        // SELECT cannot go while UPDATE stays; nothing changes.
        {0, DB_GRANT_SELECT, DB_RAS_REVOKE_KEEPS_WRITE, "SU/SUID"},
        // INSERT stays on the raster tables while UPDATE does.
        {0, DB_GRANT_INSERT, 0, "SU/SUID"},
        {0, DB_GRANT_UPDATE, 0, "S/S"},
        {DB_GRANT_INSERT, 0, 0, "SI/SI"},
        {0, DB_GRANT_INSERT | DB_GRANT_SELECT, 0, "-/-"},
        {DB_GRANT_SELECT, 0, 0, "S/S"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.access);
        const int rc = s.grant != 0
                           ? DB_rastercolumn_grant_access(c.get(), &r, s.grant, 0, u"ALICE")
                           : DB_rastercolumn_revoke_access(c.get(), &r, s.revoke, u"ALICE");
        db_transaction_commit(c.get());
        EXPECT_EQ(rc, s.rc) << rascolTestNarrow(c->xerr.err_msg1);
        EXPECT_EQ(accessOf("alice"), s.access);
    }
    probe = r;
    EXPECT_EQ(db_rastercolumn_get_access(a.get(), u"ALICE", &probe), 0);
    EXPECT_EQ(probe.privileges, DB_GRANT_SELECT);
    db_transaction_commit(a.get());
    ASSERT_EQ(DB_rastercolumn_revoke_access(c.get(), &r, DB_GRANT_SELECT, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(accessOf("alice"), "-/-");

    // The grants of a registered table with a raster column reach its
    // raster tables.
    const ZE_REGINFO reg = imagesReg(3 | DB_REG_HAS_RASTER);
    ASSERT_EQ(DB_registered_table_grant_access(c.get(), &reg, DB_GRANT_UPDATE, 0, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(accessOf("alice"), "SU/SUID");
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_ALL, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(accessOf("alice"), "-/-");
    EXPECT_EQ(dropColumn(c, &r, imagesReg()), 0);
}

// The rasters of a raster table, as "id:bands:tiles" sorted by id.
std::string rastersOf() {
    return rascolTestPg(
        "SELECT coalesce(string_agg(r.raster_id || ':' || (SELECT count(*) FROM "
        "zel.zel_bnd_5 b WHERE b.raster_id = r.raster_id) || ':' || (SELECT count(*) FROM "
        "zel.zel_blk_5 k JOIN zel.zel_bnd_5 b ON b.rasterband_id = k.rasterband_id WHERE "
        "b.raster_id = r.raster_id), ' ' ORDER BY r.raster_id), '') FROM zel.zel_ras_5 r");
}

// Rasters 1 .. n, each with one band (id 10 * raster id) and two tiles.
void rasters(int n) {
    const std::string m = std::to_string(n);
    ASSERT_EQ(
        run(("INSERT INTO zel.zel_ras_5 (raster_id) SELECT i FROM generate_series(1, " + m + ") i")
                .c_str()),
        0);
    ASSERT_EQ(run(("INSERT INTO zel.zel_bnd_5 SELECT 10 * i, 1, i, NULL, 0, 8, 8, 0, 4, 4, 0, 0, "
                   "0, 0, 1, 1, 0, 0 FROM generate_series(1, " +
                   m + ") i")
                      .c_str()),
              0);
    ASSERT_EQ(run(("INSERT INTO zel.zel_blk_5 SELECT 10 * i, 0, 0, c, '\\x01' FROM "
                   "generate_series(1, " +
                   m + ") i, generate_series(0, 1) c")
                      .c_str()),
              0);
}

TEST(DbRasterColumnOnPg, OrphanRastersAreDeletedAndUsedOnesKept) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    const ZE_REGINFO reg = imagesReg();
    ASSERT_EQ(makeColumn(c, &r, reg), 0);
    rasters(4);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 1), ('b', 2, 2), "
                  "('c', 3, 3)"),
              0);
    // The trigger marks raster 1 when its row goes; raster 4 was never used.
    ASSERT_EQ(run("DELETE FROM zel.images WHERE objectid = 1"), 0);
    EXPECT_EQ(db_rastercolumn_delete_orphan_rasters(c.get(), &reg, &r, 0), 0);
    EXPECT_EQ(rastersOf(), "2:1:2 3:1:2 4:1:2");
    // The full comparison finds raster 4 too.
    EXPECT_EQ(db_rastercolumn_delete_orphan_rasters(c.get(), &reg, &r, 1), 0);
    EXPECT_EQ(rastersOf(), "2:1:2 3:1:2");

    ZE_RASCOLINFO got{};
    LONG max = 0;
    EXPECT_EQ(DB_raster_get_max_id(c.get(), 5, &max), 0);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(DB_rasterband_get_max_id(c.get(), 5, &max), 0);
    EXPECT_EQ(max, 30);
    EXPECT_EQ(DB_raster_get_max_id(c.get(), 99, &max), DB_ERR_DBMS);
    EXPECT_EQ(c->xerr.ext_error, 942);
    (void)got;
    // The deletes of a stream take the rasters their rows let go.
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(DB_stream_init(&stream, c.get(), c->session_user, label,
                             db_stream_spec_from_config(nullptr)),
              0);
    const ZE_REGINFO rasterReg = imagesReg(3 | DB_REG_HAS_RASTER);
    EXPECT_EQ(DB_stream_delete_row(stream, &rasterReg, 2), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rastersOf(), "3:1:2");
    ASSERT_EQ(DB_stream_init_delete_table(stream, u"ZEL.IMAGES", u" where objectid = 3"), 0);
    EXPECT_EQ(DB_stream_execute_delete_table(stream, &rasterReg), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rastersOf(), "");
    DB_stream_free(stream);
    std::free(stream);
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

// The deletes by where clause and by a list of ids take the rasters their
// rows let go, and nothing else; a list of ids that finds no row and a
// clause that selects none delete nothing and say so.
TEST(DbRasterColumnOnPg, DeletesByClauseAndByIdsTakeTheRastersTheirRowsLetGo) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    const ZE_REGINFO reg = imagesReg(3 | DB_REG_HAS_RASTER);
    ASSERT_EQ(makeColumn(c, &r, reg), 0);
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), nullptr), 0);
    ASSERT_EQ(run("INSERT INTO zel.table_registry (registration_id, table_name, owner, "
                  "rowid_column, object_flags, registration_date) VALUES (7, 'IMAGES', 'ZEL', "
                  "'OBJECTID', 67, 0)"),
              0);
    rasters(6);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) SELECT 'r' || i, i, i FROM "
                  "generate_series(1, 6) i"),
              0);
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(DB_stream_init(&stream, c.get(), c->session_user, label,
                             db_stream_spec_from_config(nullptr)),
              0);
    const int32_t listed[] = {4, 5, 99};
    const int32_t missing[] = {98, 99};
    const struct {
        const char16_t* where; // a clause, or null for the list of ids
        const int32_t* ids;
        int32_t count;
        int rc;
        const char* rasters_after;
    } cases[] = {
        {u"objectid <= 2", nullptr, 0, 0, "3:1:2 4:1:2 5:1:2 6:1:2"},
        {u"objectid = 42", nullptr, 0, DB_NO_ROWS_DELETED, "3:1:2 4:1:2 5:1:2 6:1:2"},
        {u"1 = 1); DROP TABLE zel.images; --", nullptr, 0, -42, "3:1:2 4:1:2 5:1:2 6:1:2"},
        {nullptr, listed, 3, 0, "3:1:2 6:1:2"},
        {nullptr, missing, 2, DB_NO_ROWS_DELETED, "3:1:2 6:1:2"},
        {nullptr, listed, 0, 0, "3:1:2 6:1:2"},
        {u"", nullptr, 0, 0, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.where ? std::string(k.where, k.where + ZES_wstrlen(k.where)) : "ids");
        const int rc = k.where ? DB_stream_delete_where(stream, u"IMAGES", k.where)
                               : DB_stream_delete_by_ids(stream, &reg, k.ids, k.count);
        EXPECT_EQ(rc, k.rc);
        db_transaction_commit(c.get());
        EXPECT_EQ(rastersOf(), k.rasters_after);
    }
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.images"), "0");
    DB_stream_free(stream);
    std::free(stream);
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

struct LogRasterLayer : RasterLayer {
    ~LogRasterLayer() { DB_log_end(get()); }
};

// The ids of a log file, sorted, "a,b,c".
std::string idsOf(_DB_ConnectionRecord* c, _ZE_LogFile log) {
    LONG fdes = -1;
    log.table_name[0] = 0; // read whatever its target
    if (int rc = DB_log_open(c, &log, 0, &fdes); rc != 0)
        return "<open " + std::to_string(rc) + ">";
    std::vector<LONG> all;
    LONG ids[100], n = 0;
    int rc = 0;
    do {
        n = 0;
        rc = DB_log_get_id_list(c, fdes, 100, ids, &n);
        all.insert(all.end(), ids, ids + n);
    } while (rc == 0 && n > 0);
    DB_log_close(c, fdes);
    std::sort(all.begin(), all.end());
    std::string out;
    for (LONG id : all)
        out += (out.empty() ? "" : ",") + std::to_string(id);
    return out;
}

// Connected as ZEL: ZEL.IMAGES registered as multiversioned (registration 7) with its adds
// table A7 and deletes table D7, a raster column PHOTO with rasters 1 .. 6:
// base rows 1 and 2 (rasters 1, 2), adds rows of state 3 (raster 3), state
// 4 (rasters 4 and 1) and state 5 (raster 5); raster 6 unused.
void versionedImages(LogRasterLayer& c, ZE_RASCOLINFO* r, ZE_REGINFO* reg) {
    ASSERT_TRUE(connectUser(c, "zel"));
    c->zel_id = 0;
    rasterInstance(c);
    startWithout({"TABLE zel.d7", "TABLE zel.zel_logfiles", "TABLE zel.zel_logfile_data",
                  "SEQUENCE zel.zel_logfile_lid_gen"});
    Storage st;
    ASSERT_EQ(DB_instance_registry_table_create(c.get(), st.p), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(as(c, "INSERT INTO TABLE_REGISTRY (registration_id, table_name, owner, "
                    "rowid_column, description, object_flags, registration_date, "
                    "config_keyword, minimum_id) VALUES (7, 'IMAGES', 'ZEL', 'OBJECTID', NULL, "
                    "75, 0, 'DEFAULTS', 1)"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE a7 (objectid INTEGER NOT NULL, name NVARCHAR2(20), taken "
                    "INTEGER, zel_state_id INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE d7 (deleted_at INTEGER NOT NULL, zel_deletes_row_id INTEGER "
                    "NOT NULL, zel_state_id INTEGER NOT NULL)"),
              0);
    ASSERT_EQ(DB_log_init(c.get()), 0);
    *reg = imagesReg(3 | DB_REG_MULTIVERSION | DB_REG_HAS_RASTER);
    *r = columnOf(5, u"photo", 1 << 16);
    ASSERT_EQ(makeColumn(c, r, *reg), 0) << rascolTestNarrow(c->xerr.err_msg1);
    EXPECT_EQ(columnsOf("a7"), "objectid:numeric:nn|name:nvarchar2:null|taken:numeric:null|"
                               "zel_state_id:numeric:nn|photo:numeric:null");
    EXPECT_EQ(
        rascolTestPg("SELECT count(*) FROM pg_indexes WHERE schemaname = 'zel' AND indexname = "
                     "'zel_rix_5_a'"),
        "1");
    // A multiversioned table keeps no trigger: its rasters go by log files.
    ASSERT_EQ(DB_rastercolumn_drop_user_trigger(c.get(), 5), 0);
    EXPECT_EQ(triggersOf("images"), "");
    rasters(6);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 1), ('b', 2, "
                  "2)"),
              0);
    ASSERT_EQ(run("INSERT INTO zel.a7 (objectid, zel_state_id, photo) VALUES (3, 3, 3), (4, 4, "
                  "4), (1, 4, 1), (5, 5, 5)"),
              0);
}

TEST(DbRasterColumnOnPg, RastersFreedByStateChangesAreFoundByLogFilesAndDeleted) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;

    // Raster 1 is used by a base row and an adds row; 2 by one row only.
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(DB_stream_init(&stream, c.get(), c->session_user, label,
                             db_stream_spec_from_config(nullptr)),
              0);
    DB_SDA_DEF sda{};
    const struct {
        LONG raster;
        LONG used;
    } uses[] = {{1, 1}, {2, 0}, {5, 0}, {6, 0}};
    for (size_t i = 0; i < sizeof uses / sizeof uses[0]; ++i) {
        LONG used = -1;
        EXPECT_EQ(db_is_raster_multiply_used(stream, u"ZEL.IMAGES", u"ZEL.A7", u"OBJECTID",
                                             u"PHOTO", uses[i].raster, i == 0, &sda, &used),
                  0);
        EXPECT_EQ(used, uses[i].used) << uses[i].raster;
    }
    db_sda_free(&sda);
    DB_stream_free(stream);
    std::free(stream);

    // Candidates of the states 4 and 5, of state 3 through a log of rows,
    // and of deletes and adds together.
    _ZE_LogFile byState{};
    ASSERT_EQ(
        db_raster_create_deleted_logfile_by_state(c.get(), &reg, u"ZEL.A7", u"4, 5", &byState), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    EXPECT_EQ(idsOf(c.get(), byState), "1,4,5");
    EXPECT_EQ(byState.flags & (DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE),
              DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE);

    _ZE_LogFile rows{};
    std::memcpy(rows.tag, "LoG", 4);
    ZES_wstrcpy(rows.table_name, u"ZEL.IMAGES");
    rows.flags = DB_LOG_FLAG_TABLE | DB_LOG_FLAG_DELETE_IMMEDIATE;
    ASSERT_EQ(DB_log_make_name(c.get(), rows.logfile_name), 0);
    LONG fdes = -1;
    ASSERT_EQ(DB_log_open(c.get(), &rows, 1, &fdes), 0);
    const LONG changed[] = {3, 4};
    ASSERT_EQ(DB_log_add_id_list(c.get(), fdes, changed, 2), 0);
    ASSERT_EQ(DB_log_close(c.get(), fdes), 0);
    _ZE_LogFile byLog{};
    ASSERT_EQ(db_raster_create_deleted_logfile(c.get(), &reg, u"ZEL.A7", &rows, 3, &byLog), 0);
    EXPECT_EQ(idsOf(c.get(), byLog), "3");

    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (6, 2, 1)"), 0);
    _ZE_LogFile byQuery{};
    ASSERT_EQ(db_raster_create_deleted_logfile_by_query(c.get(), &reg, u"ZEL.A7", u"ZEL.D7", u"6",
                                                        u"3", &byQuery),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    EXPECT_EQ(idsOf(c.get(), byQuery), "2,3");

    // The state operation removes the adds rows of states 4 and 5: of their
    // rasters, 1 is still used by a base row.
    ASSERT_EQ(run("DELETE FROM zel.a7 WHERE zel_state_id IN (4, 5)"), 0);
    EXPECT_EQ(db_rastercolumn_delete_orphan_rasters_by_log(c.get(), &reg, &r, &byState, 1), 0);
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 6:1:2");
    // The full comparison also sees the adds rows: only raster 6 is unused.
    EXPECT_EQ(db_rastercolumn_delete_orphan_rasters(c.get(), &reg, &r, 1), 0);
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2");
    for (_ZE_LogFile* l : {&byState, &byLog, &byQuery, &rows})
        EXPECT_EQ(DB_log_delete(c.get(), l->logfile_name), 0);

    // A removed version's raster goes with it unless another row uses it.
    ASSERT_EQ(run("INSERT INTO zel.a7 (objectid, zel_state_id, photo) VALUES (2, 6, 2)"), 0);
    EXPECT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 0, 2, 6, -1, nullptr, 2),
              0);
    EXPECT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 0, 3, 3, -1, nullptr, 3),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2");

    // A failing fill deletes its log file again and reports its failure.
    _ZE_LogFile bad{};
    EXPECT_NE(db_raster_create_deleted_logfile_by_state(c.get(), &reg, u"ZEL.NOSUCH", u"4", &bad),
              0);
    _ZE_LogFile gone{};
    EXPECT_NE(DB_log_get_by_name(c.get(), bad.logfile_name, &gone), 0);
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

// The rasters, bands, objects and tiles of a raster column's tables:
// "r=<ids> b=<band ids> a=<band:type> k=<band:level:row:col:bytes>".
std::string contentOf(int n) {
    const std::string t = std::to_string(n);
    return "r=" +
           rascolTestPg("SELECT coalesce(string_agg(raster_id::text, ',' ORDER BY raster_id), '') "
                        "FROM zel.zel_ras_" +
                        t) +
           " b=" +
           rascolTestPg(
               "SELECT coalesce(string_agg(rasterband_id || '/' || raster_id, ',' ORDER BY "
               "rasterband_id), '') FROM zel.zel_bnd_" +
               t) +
           " a=" +
           rascolTestPg("SELECT coalesce(string_agg(rasterband_id || ':' || type || ':' || "
                        "encode(object, 'hex'), ',' ORDER BY rasterband_id, type), '') FROM "
                        "zel.zel_aux_" +
                        t) +
           " k=" +
           rascolTestPg("SELECT coalesce(string_agg(rasterband_id || ':' || rrd_factor || ':' || "
                        "row_nbr || ':' || col_nbr || ':' || encode(block_data, 'hex'), ',' ORDER "
                        "BY rasterband_id, rrd_factor, row_nbr, col_nbr), '') FROM zel.zel_blk_" +
                        t);
}

TEST(DbRasterColumnOnPg, ArchivedRowsTakeTheirRastersIntoTheHistoryTablesOnce) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    raw("DROP TABLE IF EXISTS zel.images_h CASCADE");
    // The source keeps LONG RAW tiles, the history BLOB tiles.
    ZE_RASCOLINFO src = columnOf(5, u"photo", 0);
    ASSERT_EQ(makeColumn(c, &src, imagesReg()), 0);
    ASSERT_EQ(as(c, "CREATE TABLE images_h (objectid INTEGER NOT NULL, name NVARCHAR2(20))"), 0);
    ZE_REGINFO hreg = imagesReg(3 | 0x100000);
    hreg.id = 8;
    ZES_wstrcpy(hreg.table, u"IMAGES_H");
    ZE_RASCOLINFO his = columnOf(8, u"photo", 1 << 16);
    ZES_wstrcpy(his.table, u"images_h");
    ASSERT_EQ(makeColumn(c, &his, hreg), 0) << rascolTestNarrow(c->xerr.err_msg1);
    // The history table's index is not unique: a raster may be archived in
    // several rows.
    EXPECT_EQ(uniqueKeysOf("images_h"), "");
    EXPECT_EQ(columnsOf("zel_blk_5").substr(columnsOf("zel_blk_5").rfind('|')),
              "|block_data:long_raw:nn");

    rasters(4);
    ASSERT_EQ(run("INSERT INTO zel.zel_aux_5 VALUES (10, 1, '\\xabcd'), (30, 2, '\\x01')"), 0);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 1), ('b', 2, 2), "
                  "('c', 3, 3), ('d', 4, 4)"),
              0);
    const ZE_REGINFO sreg = imagesReg();
    _DB_StateSelect select{};
    select.source_state_id = 2;
    select.source_lineage_name = 0;
    RasterColumnOperation op(c.get(), nullptr);
    ASSERT_EQ(op.createHistory(&sreg, &hreg,
                               u"zel.images WHERE objectid <= :source_state_id AND objectid > "
                               u":source_lineage_name",
                               &select),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(contentOf(8), "r=1,2 b=10/1,20/2 a=10:1:abcd k=10:0:0:0:01,10:0:0:1:01,20:0:0:0:01,"
                            "20:0:0:1:01");

    // A later run copies the rasters not yet archived only.
    _DB_ListSubquery list{};
    list.start_id = 1;
    list.state_id = 3;
    RasterColumnOperation later(c.get(), nullptr);
    ASSERT_EQ(later.updateHistory(&sreg, &hreg,
                                  u"FROM zel.images WHERE objectid BETWEEN :start_id1 AND "
                                  u":state_id1 AND :lineage_name1 = :lineage_name2 AND "
                                  u":start_id2 <= :state_id2",
                                  &list),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(contentOf(8), "r=1,2,3 b=10/1,20/2,30/3 a=10:1:abcd,30:2:01 "
                            "k=10:0:0:0:01,10:0:0:1:01,20:0:0:0:01,20:0:0:1:01,30:0:0:0:01,"
                            "30:0:0:1:01");

    // A failed statement is recorded and reported.
    RasterColumnOperation bad(c.get(), nullptr);
    EXPECT_EQ(bad.updateHistory(&sreg, &hreg, u"FROM zel.nosuch", &list), DB_ERR_DBMS);
    EXPECT_EQ(c->xerr.ext_error, 942);
    EXPECT_EQ(dropColumn(c, &his, hreg), 0);
    EXPECT_EQ(dropColumn(c, &src, sreg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, AViewsRasterColumnShowsItsBaseColumnsTablesAndTruncationEmptiesThem) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    raw("DROP VIEW IF EXISTS zel.images_v CASCADE");
    raw("DROP VIEW IF EXISTS zel.images_w CASCADE");
    ZE_RASCOLINFO base = columnOf(5, u"photo", 1 << 16);
    const ZE_REGINFO reg = imagesReg();
    ASSERT_EQ(makeColumn(c, &base, reg), 0);
    rasters(2);
    ASSERT_EQ(run("INSERT INTO zel.images (name, objectid, photo) VALUES ('a', 1, 1)"), 0);

    // No view yet: nothing handed out.
    LONG count = -7;
    LONG* ids = nullptr;
    EXPECT_EQ(DB_view_rastercolumn_get_ids(c.get(), 5, &count, &ids), 0);
    EXPECT_EQ(count, -7);
    EXPECT_EQ(ids, nullptr);

    ASSERT_EQ(as(c, "CREATE VIEW images_v AS SELECT objectid, photo FROM images"), 0);
    ASSERT_EQ(as(c, "CREATE VIEW images_w AS SELECT objectid, photo FROM images"), 0);
    for (LONG id : {6, 7}) {
        ZE_RASCOLINFO v = columnOf(id, u"photo", (1 << 16) | DB_RASCOL_OF_VIEW);
        ZES_wstrcpy(v.table, id == 6 ? u"IMAGES_V" : u"IMAGES_W");
        ZES_wstrcpy(v.owner, u"ZEL");
        v.base_id = 5;
        ASSERT_EQ(DB_sp_rastercolumn_def_insert(c.get(), &v), 0);
        ASSERT_EQ(DB_rastercolumn_create_views(c.get(), &v), 0)
            << rascolTestNarrow(c->xerr.err_msg1);
    }
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_blk_7"), "4");
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(raster_id::text, ',' ORDER BY raster_id) FROM zel.zel_ras_6"),
              "1,2");
    ASSERT_EQ(DB_view_rastercolumn_get_ids(c.get(), 5, &count, &ids), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ids[0] + ids[1], 13);
    std::free(ids);

    // While another connection holds a raster table, neither truncation nor
    // a drop waits: both answer -225 at once.
    {
        RasterLayer other;
        ASSERT_TRUE(connectUser(other, "zel"));
        ASSERT_EQ(dbadm::ddl(other.get(), u"LOCK TABLE ZEL.ZEL_BLK_5 IN SHARE MODE", 0, 2), 0);
        EXPECT_EQ(DB_rastercolumn_truncate_tables(c.get(), &base, &reg), DB_RAS_TABLES_BUSY);
        EXPECT_EQ(DB_rastercolumn_drop_tables(c.get(), &base), DB_RAS_TABLES_BUSY);
        db_transaction_rollback(c.get());
        db_transaction_commit(other.get());
    }
    EXPECT_TRUE(exists("zel.zel_blk_5"));

    // Truncation empties the base tables and nulls the column.
    ASSERT_EQ(DB_rastercolumn_truncate_tables(c.get(), &base, &reg), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(contentOf(5), "r= b= a= k=");
    EXPECT_EQ(rascolTestPg("SELECT count(photo) FROM zel.images"), "0");

    for (LONG id : {6, 7}) {
        ZE_RASCOLINFO v = columnOf(id, u"photo", (1 << 16) | DB_RASCOL_OF_VIEW);
        ZES_wstrcpy(v.owner, u"ZEL");
        ASSERT_EQ(DB_rastercolumn_drop_views(c.get(), &v), 0);
        ASSERT_EQ(DB_rastercolumn_drop_views(c.get(), &v), 0); // gone already
        ASSERT_EQ(DB_sp_rastercolumn_def_delete(c.get(), id), 0);
    }
    EXPECT_FALSE(exists("zel.zel_ras_6"));
    EXPECT_EQ(dropColumn(c, &base, reg), 0);
    // Without the business table the privilege and null steps answer -37.
    EXPECT_EQ(DB_rastercolumn_set_null(c.get(), &base, &reg), 0);
    raw("DROP VIEW zel.images_v");
    raw("DROP VIEW zel.images_w");
    ASSERT_EQ(as(c, "DROP TABLE images"), 0);
    EXPECT_EQ(DB_rastercolumn_set_null(c.get(), &base, &reg), ZE_TABLE_NOEXIST);
    ZE_RASCOLINFO other = base;
    ZES_wstrcpy(other.owner, u"ALICE");
    EXPECT_EQ(DB_rastercolumn_grant_zel_privileges(c.get(), &other, 1), ZE_TABLE_NOEXIST);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, AMultiversionedTableKeepsNoRasterTriggerAndGetsItBackAfter) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    startWithout({"TABLE zel.states", "TABLE zel.mvtables_modified", "TABLE zel.d7"});
    ASSERT_EQ(as(c, "CREATE TABLE states (state_id INTEGER NOT NULL, owner NVARCHAR2(32), "
                    "creation_time DATE, closing_time DATE, parent_state_id INTEGER NOT NULL, "
                    "lineage_name INTEGER NOT NULL, CONSTRAINT states_pk PRIMARY KEY "
                    "(state_id))"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE mvtables_modified (state_id INTEGER NOT NULL, "
                    "registration_id INTEGER NOT NULL)"),
              0);
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    const ZE_REGINFO reg = imagesReg(3 | DB_REG_HAS_RASTER);
    ASSERT_EQ(makeColumn(c, &r, reg), 0);
    c->deltas_with_ri = 0;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(triggersOf("images"), "");
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(triggersOf("images"), "raster_layer_5");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, RemovingStatesDeletesTheRastersOnlyTheirRowsUsed) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    ASSERT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"4,5"), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "3/3");
    // Rasters 4 and 5 went with their rows; 1 stays for its base row, 6 was
    // never a candidate.
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, AnUpdateMovesOffASharedSpatialReferenceAndRewritesItsOwn) {
    ORA_NEED_PG();
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    ASSERT_EQ(as(c, "ALTER TABLE images ADD (scan INTEGER)"), 0);
    ZE_RASCOLINFO shared = columnOf(5, u"photo", 1 << 16);
    ZE_RASCOLINFO own = columnOf(6, u"scan", 1 << 16);
    ASSERT_EQ(makeColumn(c, &shared, imagesReg()), 0);
    ASSERT_EQ(makeColumn(c, &own, imagesReg()), 0);
    // Column 5 shares srid 1 with layer 1; column 6 alone uses srid 2.
    ASSERT_EQ((layerRow(1, "ZEL", "ROADS", "SHAPE", 0x1000000 | 0x4, 0, 0, "NULL", "NULL, NULL")),
              0);
    ASSERT_EQ(run("UPDATE zel.raster_columns SET srid = rastercolumn_id - 4"), 0);

    for (ZE_RASCOLINFO* r : {&shared, &own}) {
        ASSERT_EQ(db_coordref_create(&r->coordref), 0);
        db_coordref_fill(c.get(), r->coordref,
                         DB_CoordRefValues{-7, -8, 250, 0, 1, 0, 1, 0, 4, 0, 0, 0}, u"NEWTEXT");
        EXPECT_EQ(DB_sp_rastercolumn_def_update(c.get(), r), 0)
            << rascolTestNarrow(c->xerr.err_msg1) << rascolTestNarrow(c->xerr.err_msg2);
        db_coordref_free(&r->coordref);
    }
    db_transaction_commit(c.get());
    // The shared reference stays as it was; column 5 has a reference of its
    // own now. Column 6's reference took the new text in place.
    EXPECT_EQ(
        rascolTestPg("SELECT srtext || ':' || falsex FROM zel.spatial_references WHERE srid = 1"),
        "UNKNOWN:-400");
    EXPECT_EQ(rascolTestPg("SELECT srid > 2 FROM zel.raster_columns WHERE rastercolumn_id = 5"),
              "t");
    EXPECT_EQ(rascolTestPg("SELECT s.falsex || ':' || s.xyunits FROM zel.spatial_references s JOIN "
                           "zel.raster_columns r ON r.srid = s.srid WHERE r.rastercolumn_id = 5"),
              "-7:250");
    EXPECT_EQ(
        rascolTestPg("SELECT srid || ':' || (SELECT srtext FROM zel.spatial_references s WHERE "
                     "s.srid = r.srid) FROM zel.raster_columns r WHERE rastercolumn_id = 6"),
        "2:NEWTEXT");
    EXPECT_EQ(dropColumn(c, &own, imagesReg()), 0);
    EXPECT_EQ(dropColumn(c, &shared, imagesReg()), 0);
}

} // namespace

namespace {

// A literal subquery of a trim (its text owned here).
struct Literal {
    _DB_ListSubquery q{};
    Literal(char tag, const char16_t* text) {
        q.bind_suffix = tag;
        const size_t n = ZES_wstrlen(text);
        q.sql = static_cast<WCHAR*>(std::calloc(n + 1, sizeof(WCHAR)));
        std::memcpy(q.sql, text, n * sizeof(WCHAR));
    }
    ~Literal() { std::free(q.sql); }
    Literal(const Literal&) = delete;
    Literal& operator=(const Literal&) = delete;
};

TEST(DbRasterColumnOnPg, ATrimDeletesTheRastersOfTheVersionsItRemoves) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    // State 4 deletes the version of row 3 that state 3 made: trimming 3 and
    // 4 into 5 keeps the versions of state 4 (rasters 4 and 1) and removes
    // that of row 3, whose raster no row uses then.
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 3, 3)"), 0);
    Literal s1('1', u"3,4"), s2('2', u"3,4"), s3('3', u"3,4"), s4('4', u"3,4");
    ASSERT_EQ(DB_registered_table_trim_states(c.get(), &reg, 5, 3, nullptr, u"3,4", &s1.q, &s2.q,
                                              &s3.q, &s4.q),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(
        rascolTestPg("SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid, "
                     "zel_state_id) FROM zel.a7"),
        "1/5,4/5,5/5");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 4:1:2 5:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, MakingAStateTheBaseDeletesTheRastersItsRowsLetGo) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    // State 4 replaces base row 1 (by its version with raster 1) and deletes
    // base row 2: making it the base over the lineage 3, 4 lets raster 2 go.
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 1, 0), (4, 2, 0)"), 0);
    ASSERT_EQ(DB_registered_table_make_state_base(c.get(), &reg, 4, 3, u"3,4", u"3"), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(
        rascolTestPg("SELECT string_agg(objectid || '/' || photo, ',' ORDER BY objectid) FROM "
                     "zel.images"),
        "1/1,3/3,4/4");
    EXPECT_EQ(rastersOf(), "1:1:2 3:1:2 4:1:2 5:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, RestoringRowsDeletesTheRastersOnlyTheStatesVersionsUsed) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    // State 4 also deletes base row 2. Restoring rows 1, 2, 4 and 3 there
    // undoes its versions of rows 4 (raster 4) and 1 (raster 1, still the
    // base row's) and its mark on row 2; row 3 has no version in state 4.
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 2, 0)"), 0);
    const LONG ids[] = {1, 2, 4, 3};
    ASSERT_EQ(DB_registered_table_restore_rows(c.get(), &reg, 4, ids, 4), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "3/3,5/5");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.d7"), "0");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 5:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

// The state tree's tables as far as the versioned operations read them:
// the lineage 0, 3, 4 and the lineage 5 of state 5, no versions; dropped
// at the end.
struct LineageTables {
    static constexpr const char* kTables[] = {
        "state_lineages (lineage_name INTEGER, lineage_id INTEGER)",
        "states (state_id INTEGER, lineage_name INTEGER)", "versions (state_id INTEGER)",
        "mvtables_modified (state_id INTEGER, registration_id INTEGER)"};
    static std::string nameOf(const char* t) { return std::string(t, std::strchr(t, ' ')); }
    explicit LineageTables(LogRasterLayer& c) {
        for (const char* t : kTables) {
            EXPECT_EQ(run(("DROP TABLE IF EXISTS zel." + nameOf(t)).c_str()), 0);
            EXPECT_EQ(as(c, ("CREATE TABLE " + std::string(t)).c_str()), 0);
        }
        EXPECT_EQ(as(c, "INSERT INTO state_lineages VALUES (0, 0), (0, 3), (0, 4), (5, 0), (5, "
                        "3), (5, 5)"),
                  0);
    }
    ~LineageTables() {
        for (const char* t : kTables)
            EXPECT_EQ(run(("DROP TABLE IF EXISTS zel." + nameOf(t)).c_str()), 0);
    }
    LineageTables(const LineageTables&) = delete;
    LineageTables& operator=(const LineageTables&) = delete;
};

TEST(DbRasterColumnOnPg, ASaveToBaseDeletesTheRastersTheLineageLetGo) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    // The lineage 3, 4 replaces base row 1 (by its version with raster 1),
    // deletes base row 2 and adds rows 3 and 4: saving it lets raster 2 go.
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 1, 0), (4, 2, 0)"), 0);
    LineageTables tree(c);
    if (HasFatalFailure())
        return;
    Literal q1('1', u"SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = 0 AND "
                    u"lineage_id <= 4"),
        q3('3', u"SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = 0 AND "
                u"lineage_id <= 4");
    q1.q.state_id = q3.q.state_id = 4;
    const int saved = DB_registered_table_save_to_base(c.get(), &reg, 4, 0, &q1.q, u"3,4", &q3.q);
    db_state_select_release(c.get());
    ASSERT_EQ(saved, 0) << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(
        rascolTestPg("SELECT string_agg(objectid || '/' || photo, ',' ORDER BY objectid) FROM "
                     "zel.images"),
        "1/1,3/3,4/4");
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "5/5");
    EXPECT_EQ(rastersOf(), "1:1:2 3:1:2 4:1:2 5:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, AVersionedDeleteTakesTheRastersOnlyTheStatesVersionsUsed) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    LineageTables tree(c);
    if (HasFatalFailure())
        return;
    // State 4 replaced base row 1 (its version keeps raster 1) and base row
    // 2 (its version shares raster 2 with the base row).
    ASSERT_EQ(run("INSERT INTO zel.a7 (objectid, zel_state_id, photo) VALUES (2, 4, 2)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 1, 0), (4, 2, 0)"), 0);
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(DB_stream_init(&stream, c.get(), c->session_user, label,
                             db_stream_spec_from_config(nullptr)),
              0);
    // Deleting rows 1 .. 4 in state 4 removes its own versions of 1, 2 and
    // 4 and marks state 3's version of row 3: only raster 4 is no row's.
    const vertest::StateRec s4(4, 0, {0, 3});
    const int32_t ids[] = {1, 2, 3, 4};
    EXPECT_EQ(DB_stream_delete_state_by_ids(stream, &reg, ids, 4, &s4.info), 0)
        << rascolTestNarrow(stream->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "3/3,5/5");
    EXPECT_EQ(
        rascolTestPg("SELECT string_agg(zel_deletes_row_id || '/' || zel_state_id, ',' ORDER BY "
                     "zel_deletes_row_id) FROM zel.d7 WHERE deleted_at = 4"),
        "1/0,2/0,3/3");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 5:1:2 6:1:2");
    DB_stream_free(stream);
    std::free(stream);
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, AVersionedUpdateOfTheRasterLetsGoTheRasterOnlyTheOldVersionUsed) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    LineageTables tree(c);
    if (HasFatalFailure())
        return;
    _DB_StreamRecord* stream = nullptr;
    DB_STREAM_LABEL label{};
    ASSERT_EQ(DB_stream_init(&stream, c.get(), c->session_user, label,
                             db_stream_spec_from_config(nullptr)),
              0);
    // State 4's version of row 1 replaced the base row.
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 1, 0)"), 0);
    ZE_COLUMN_DEFW photo{};
    ZES_wstrncpy(photo.column_name, u"PHOTO", ZE_MAX_COLUMN_LEN - 1);
    photo.zel_type = ZE_RASTER_TYPE;
    const vertest::StateRec s4(4, 0, {0, 3}), s5(5, 5, {0, 3});
    // Each edit gives a row a new raster (the value's fourth word) or none.
    const struct {
        const vertest::StateRec* state;
        int32_t row;
        int32_t raster; // 0: NULL
    } edits[] = {
        {&s4, 4, 6}, // state 4's own version: raster 4 is no row's then
        {&s4, 3, 0}, // state 3's version copied into 4: raster 3 stays 3's
        {&s5, 5, 0}, // state 5's own version: raster 5 goes
        {&s4, 1, 1}, // the same raster again: kept
    };
    for (const auto& e : edits) {
        ASSERT_EQ(DB_stream_set_row_state_init(stream, &reg, 1, &photo, e.row), 0)
            << rascolTestNarrow(stream->xerr.err_msg1);
        int32_t value[43] = {0};
        value[0] = -7; // not the raster id
        value[3] = e.raster;
        void* values[] = {value};
        const int16_t inds[] = {static_cast<int16_t>(e.raster != 0 ? 2 : 1)};
        EXPECT_EQ(DB_stream_execute_update_state(stream, &reg, &e.state->info, inds, values, -1), 0)
            << e.row << " " << rascolTestNarrow(stream->xerr.err_msg1);
    }
    db_transaction_commit(c.get());
    EXPECT_EQ(
        rascolTestPg(
            "SELECT string_agg(objectid || '/' || zel_state_id || '/' || coalesce(photo::text, "
            "'-'), ',' ORDER BY objectid, zel_state_id) FROM zel.a7"),
        "1/4/1,3/3/3,3/4/-,4/4/6,5/5/-");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 6:1:2");
    DB_stream_free(stream);
    std::free(stream);
    db_free_SQLstring_pool(c.get()); // the update statements' texts
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, TheAddsRecoveryTakesTheRastersOnlyTheRowsOfMissingStatesHeld) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    LineageTables tree(c);
    if (HasFatalFailure())
        return;
    // State 5 is gone: its row (raster 5) and a row of it sharing raster 3
    // with state 3's row are dead.
    ASSERT_EQ(as(c, "INSERT INTO states VALUES (0, 0), (3, 0), (4, 0)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.a7 (objectid, zel_state_id, photo) VALUES (3, 5, 3)"), 0);
    DB_VersionConstraints vc{};
    vc.conn = c.get();
    EXPECT_EQ(S_states_adds_constraint_recovery(&vc, &reg), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "1/4,3/3,4/4");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 4:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");

    // The state-tree repair does the same when state 4 goes too.
    ASSERT_EQ(run("DELETE FROM zel.states WHERE state_id = 4"), 0);
    ASSERT_EQ(run("DROP TABLE IF EXISTS zel.table_locks"), 0);
    Storage st;
    ASSERT_EQ(DBS_table_locks_create(c.get(), st.p), 0);
    EXPECT_EQ(DB_instance_state_tree_repair_tables(c.get(), u"ZEL.IMAGES", nullptr), 0)
        << rascolTestNarrow(c->xerr.err_msg1);
    DB_instance_scan_free(c.get()); // the layer count's scan
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY objectid) FROM "
                  "zel.a7"),
              "3/3");
    // Raster 1 stays the base row's.
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 6:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(run("DROP TABLE zel.table_locks"), 0);
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace

namespace {

TEST(DbRasterColumnOnPg, CopyingRowsBetweenStatesDeletesTheRastersOnlyTheReplacedVersionsUsed) {
    ORA_NEED_PG();
    LogRasterLayer c;
    ZE_RASCOLINFO r{};
    ZE_REGINFO reg{};
    versionedImages(c, &r, &reg);
    if (HasFatalFailure())
        return;
    LineageTables tree(c);
    if (HasFatalFailure())
        return;
    // State 4 has its own version of row 3 (raster 6) over state 3's.
    ASSERT_EQ(run("INSERT INTO zel.a7 (objectid, zel_state_id, photo) VALUES (3, 4, 6)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.d7 VALUES (4, 1, 0), (4, 3, 3)"), 0);
    // Rows 3 and 5 as state 5 sees them copied into state 4: its version of
    // row 3 goes with raster 6; the copies share rasters 3 and 5.
    const int32_t ids[] = {3, 5};
    ASSERT_EQ(DB_registered_table_copy_state_rows(
                  c.get(), &reg, 5,
                  u"SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = 5 AND "
                  u"lineage_id <= 5",
                  5, 4,
                  u"SELECT lineage_id FROM zel.state_lineages WHERE lineage_name = 0 AND "
                  u"lineage_id <= 4",
                  0, ids, 2),
              0)
        << rascolTestNarrow(c->xerr.err_msg1);
    db_transaction_commit(c.get());
    EXPECT_EQ(rascolTestPg(
                  "SELECT string_agg(objectid || '/' || zel_state_id || '/' || photo, ',' ORDER BY "
                  "objectid, zel_state_id) FROM zel.a7"),
              "1/4/1,3/3/3,3/4/3,4/4/4,5/4/5,5/5/5");
    EXPECT_EQ(rastersOf(), "1:1:2 2:1:2 3:1:2 4:1:2 5:1:2");
    EXPECT_EQ(rascolTestPg("SELECT count(*) FROM zel.zel_logfiles"), "0");
    EXPECT_EQ(dropColumn(c, &r, reg), 0);
}

} // namespace
