// Raster columns on the test cluster: columns of each engine storage kind
// made and dropped (the tables, index and trigger PostgreSQL then reports,
// and what the trigger lets a user do), the checks before a column is made,
// definitions written and read back, the storage of the DBMS's own raster
// type refused, and a failing step undoing the earlier ones.

#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <cstring>
#include <string>

#include "LayerTestEnv.h"
#include "dbget_layer.h"
#include "dbrascol.h"
#include "dbs_registry.h"
#include "dbsetup_tables.h"
#include "shapegeom.h"
#include "zelwstr.h"

using namespace insttest;

namespace {

std::string narrow(const WCHAR* s) {
    std::string out;
    for (; s != nullptr && *s != 0; ++s)
        out.push_back(*s < 0x80 ? static_cast<char>(*s) : '?');
    return out;
}

// The first column of the first row of PostgreSQL's own query ("" without
// a row, "NULL" for NULL), or the error in angle brackets.
std::string pg(const std::string& sql) {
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
    return pg(std::string("SELECT coalesce(string_agg(a.attname || ':' || format_type(a.atttypid, "
                          "NULL) || ':' || CASE WHEN a.attnotnull THEN 'nn' ELSE 'null' END, '|' "
                          "ORDER BY a.attnum), '') FROM pg_attribute a WHERE a.attrelid = to_regclass('zel.") +
              table + "') AND a.attnum > 0 AND NOT a.attisdropped");
}

// The unique constraints and indexes of a table: "name(columns)" sorted.
std::string uniqueKeysOf(const char* table) {
    return pg(std::string("SELECT coalesce(string_agg(i.relname || '(' || (SELECT string_agg(a.attname, "
                          "',' ORDER BY k.n) FROM unnest(x.indkey) WITH ORDINALITY k(c, n) JOIN "
                          "pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.c) || ')', ' ' "
                          "ORDER BY i.relname), '') FROM pg_index x JOIN pg_class i ON i.oid = "
                          "x.indexrelid WHERE x.indisunique AND x.indrelid = to_regclass('zel.") +
              table + "')");
}

std::string triggersOf(const char* table) {
    return pg(std::string("SELECT coalesce(string_agg(tgname, ' ' ORDER BY tgname), '') FROM "
                          "pg_trigger WHERE NOT tgisinternal AND tgrelid = to_regclass('zel.") +
              table + "')");
}

bool exists(const char* relation) {
    return pg(std::string("SELECT to_regclass('") + relation + "') IS NOT NULL") == "t";
}

struct RasterLayer : CatalogLayer {
    ~RasterLayer() { db_rastercolumn_cache_free(get()); }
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

_ZE_Registration imagesReg(LONG flags = 3) {
    _ZE_Registration reg;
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
int makeColumn(RasterLayer& c, ZE_RASCOLINFO* r, const _ZE_Registration& reg) {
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
int dropColumn(RasterLayer& c, const ZE_RASCOLINFO* r, const _ZE_Registration& reg) {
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
    const struct {
        LONG mask;
        const char16_t* keyword;
        const char* lob; // the type of the tile and object columns
    } cases[] = {
        {1 << 16, u"DEFAULTS", "blob"},      // BLOB chosen by the client
        {0, u"BLOBS", "blob"},               // BLOB by the keyword
        {0, u"DEFAULTS", "long_raw"},        // none chosen: LONG RAW
        {3 << 16, u"DEFAULTS", "long_raw"},  // LONG RAW chosen
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.lob);
        RasterLayer c;
        ASSERT_TRUE(connectUser(c, "zel"));
        rasterInstance(c);
        ZE_RASCOLINFO r = columnOf(5, u"photo", k.mask, k.keyword);
        const _ZE_Registration reg = imagesReg();
        ASSERT_EQ(makeColumn(c, &r, reg), 0) << narrow(c->xerr.err_msg1);
        EXPECT_EQ(narrow(r.owner), "ZEL");
        EXPECT_EQ(narrow(r.table), "IMAGES");
        EXPECT_EQ(narrow(r.column), "PHOTO");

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
        EXPECT_EQ(pg("SELECT coalesce(raster_flags::text, 'NULL') FROM zel.zel_ras_5 WHERE "
                     "raster_id = 9"),
                  "NULL");
        EXPECT_EQ(run("DELETE FROM zel.images WHERE objectid = 1"), 0);
        EXPECT_EQ(pg("SELECT raster_flags FROM zel.zel_ras_5 WHERE raster_id = 9"), "9");

        ASSERT_EQ(dropColumn(c, &r, reg), 0) << narrow(c->xerr.err_msg1) << narrow(c->xerr.err_msg2);
        for (const char* t : {"zel.zel_ras_5", "zel.zel_bnd_5", "zel.zel_aux_5", "zel.zel_blk_5"})
            EXPECT_FALSE(exists(t)) << t;
        EXPECT_EQ(pg("SELECT count(*) FROM zel.raster_columns"), "0");
        // Dropping a column whose tables are gone already succeeds.
        EXPECT_EQ(DB_rastercolumn_drop_tables(c.get(), &r), 0);
    }
}

} // namespace

namespace {

int32_t g_stamp = 100;
int32_t stampOf(void*) {
    return g_stamp;
}

TEST(DbRasterColumnOnPg, DefinitionsAreWrittenReadListedAndDeleted) {
    RasterLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    rasterInstance(c);
    c->server_link.rastercolumn_get_time_of_last_DDL =
        reinterpret_cast<DB_ServerCallback>(&stampOf);
    ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
    ASSERT_EQ(makeColumn(c, &r, imagesReg()), 0) << narrow(c->xerr.err_msg1);
    // A second column with a spatial reference (srid 2 of the fixture).
    ASSERT_EQ(as(c, "ALTER TABLE images ADD (scan INTEGER)"), 0);
    ZE_RASCOLINFO s = columnOf(6, u"scan", 1 << 16);
    ZES_wstrcpy(s.description, u"");
    ASSERT_EQ(db_coordref_create(&s.coordref), 0);
    db_coordref_fill(c.get(), s.coordref,
                     DB_CoordRefValues{-1000, -2000, 5000, 0, 1, 0, 1, 0, 4, 0, 0, 0}, u"OTHER");
    ASSERT_EQ(makeColumn(c, &s, imagesReg()), 0) << narrow(c->xerr.err_msg1);
    db_coordref_free(&s.coordref);
    EXPECT_EQ(pg("SELECT string_agg(rastercolumn_id || ':' || coalesce(description, '-') || ':' || "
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
    } names[] = {{u"images", u"photo", 5},  {u"ZEL.IMAGES", u"SCAN", 6},
                 {u"zel.images", nullptr, 5}, {u"images", u"taken", 0},
                 {u"nothing", nullptr, 0},   {u"alice.images", u"photo", 0}};
    for (const auto& n : names) {
        SCOPED_TRACE(narrow(n.table));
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
        EXPECT_EQ(narrow(got.owner), "ZEL");
        EXPECT_EQ(got.privileges, 30);
        EXPECT_EQ(got.coordref, nullptr); // asked without one
    }

    // By id, from the database and then from the cache, with a reference.
    for (int pass = 0; pass < 2; ++pass) {
        ZE_RASCOLINFO got{};
        ASSERT_EQ(db_coordref_create(&got.coordref), 0);
        ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 6, &got), 0);
        EXPECT_EQ(narrow(got.column), "SCAN");
        EXPECT_EQ(narrow(got.description), "");
        EXPECT_EQ(narrow(got.config_keyword), "DEFAULTS");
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
    EXPECT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 99, &none),
              DB_RAS_COLUMN_NOT_FOUND);

    // An update and a rename: served from the cache until the server's time
    // of the last raster column change moves on.
    ZE_RASCOLINFO u = r;
    ZES_wstrcpy(u.description, u"orthophotos");
    u.minimum_id = 40;
    ASSERT_EQ(DB_sp_rastercolumn_def_update(c.get(), &u), 0) << narrow(c->xerr.err_msg2);
    ASSERT_EQ(DB_sp_rastercolumn_def_rename(c.get(), 5, u"PICTURES"), 0);
    db_transaction_commit(c.get());
    ZE_RASCOLINFO got{};
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 5, &got), 0);
    EXPECT_EQ(narrow(got.table), "IMAGES");
    ++g_stamp;
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(c.get(), nullptr, 5, &got), 0);
    EXPECT_EQ(narrow(got.table), "PICTURES");
    EXPECT_EQ(narrow(got.description), "orthophotos");
    EXPECT_EQ(got.minimum_id, 40);
    ASSERT_EQ(DB_sp_rastercolumn_def_rename(c.get(), 5, u"IMAGES"), 0);
    ++g_stamp;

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
        // The DBMS's own raster type is not served, chosen or by keyword.
        {u"images", u"", u"photo", 2 << 16, u"DEFAULTS", DB_RAS_STORAGE_UNSUPPORTED},
        {u"images", u"", u"photo", 0, u"GEOR", DB_RAS_STORAGE_UNSUPPORTED},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(narrow(k.column));
        ZE_RASCOLINFO r = columnOf(5, k.column, k.mask, k.keyword);
        ZES_wstrcpy(r.table, k.table);
        ZES_wstrcpy(r.owner, k.owner);
        EXPECT_EQ(DB_rastercolumn_verify_table(c.get(), &r), k.rc);
    }
    ZE_RASCOLINFO geor = columnOf(5, u"photo", 2 << 16);
    ZES_wstrcpy(geor.owner, u"ZEL");
    ZES_wstrcpy(geor.table, u"IMAGES");
    EXPECT_EQ(DB_rastercolumn_create_tables(c.get(), &geor), DB_RAS_STORAGE_UNSUPPORTED);
    const _ZE_Registration reg = imagesReg();
    EXPECT_EQ(DB_rastercolumn_alter_user_table(c.get(), &geor, &reg), DB_RAS_STORAGE_UNSUPPORTED);
    EXPECT_FALSE(exists("zel.zel_ras_5"));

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

// A failing statement of a step undoes the statements of that step that
// ran before it, and the first failure is what the caller gets.
TEST(DbRasterColumnOnPg, AFailingStepUndoesItsEarlierStatements) {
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
        ASSERT_TRUE(connectUser(c, "zel", {oradrv::FaultPlan{oradrv::FaultKind::Execute, 1, 1652,
                                                             k.match}}));
        ZE_RASCOLINFO r = columnOf(5, u"photo", 1 << 16);
        const _ZE_Registration reg = imagesReg();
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
