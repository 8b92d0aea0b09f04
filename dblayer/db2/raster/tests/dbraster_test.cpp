// Raster storage of the DB2 layer on the test cluster: raster column rows
// written through the engine's procedures and read back with their spatial
// reference, listed and refused with their codes; the four raster tables
// with the user table's triggers and privileges; bands, their serialized
// objects and their blocks stored, saved, restored and deleted and read
// back byte for byte as PostgreSQL holds them; rasters and orphan rasters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dblog.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbrascol_tables.h"
#include "dbraster_io.h"
#include "dbregistry_rowstate.h"
#include "dbregistry_states.h"
#include "dbstream.h"
#include "dbvedit.h"
#include "shapegeom.h"
#include "zeldb_raster.h"
#include "zeldb_versioning.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "Db2ProgramDb.h"
#include "dbinstance.h"
#include "dbsystab.h"

using db2test::narrow;

namespace {

// The instance opened on the spatial database with no raster column and no
// table of these tests.
// The raster tests' database: the spatial extender's catalogue, the
// engine's system tables with DBTUNE and its stored procedures.
struct RasterDb : db2test::ProgramDb {
    static RasterDb& get() { return once<RasterDb>(); }
    RasterDb() {
        if (!make("rs", "/tmp/zeldb2ras.XXXXXX",
                  "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CALL db2gse.st_enable_db(0, "
                  "'')"))
            return;
        create([](_DB_ConnectionRecord* conn) {
            int rc = DB_instance_system_tables_create(conn, nullptr);
            if (rc == 0)
                rc = DB_instance_dbtune_table_create(conn, nullptr);
            return rc;
        });
        if (ok && !exec("INSERT INTO zel.dbtune VALUES ('DEFAULTS', 'RAS_STORAGE', '')")) {
            ok = false;
            why = "no raster storage keyword in " + name;
        }
    }
};

struct RasterOpen : db2test::ProgramOpen {
    explicit RasterOpen(RasterDb& db)
        : ProgramOpen(db,
                      {"DELETE FROM zel.raster_columns", "DELETE FROM db2gse.st_geometry_columns",
                       "DROP TABLE IF EXISTS zel.ras_t, zel.ras_two CASCADE",
                       "DO $$ DECLARE t text; BEGIN FOR t IN SELECT tablename FROM pg_tables "
                       "WHERE schemaname = 'zel' AND tablename LIKE 'zel\\_%\\_%' AND "
                       "tablename ~ '^zel_(ras|bnd|aux|blk)_[0-9]+$' LOOP EXECUTE 'DROP TABLE "
                       "IF EXISTS zel.' || t || ' CASCADE'; END LOOP; END $$"}) {}
};

#define RASTER_OPEN(db, open)                                                                      \
    DB2_NEED_PG();                                                                                 \
    RasterDb& db = RasterDb::get();                                                                \
    ASSERT_TRUE(db.ok) << db.why;                                                                  \
    RasterOpen open(db);                                                                           \
    ASSERT_EQ(open.rc, 0) << open.text()

int exec(_DB_ConnectionRecord* conn, const std::u16string& sql) {
    const int rc = db_execute_ddlsql(conn, sql.c_str(), 1, 1);
    return rc == 100 ? 0 : rc;
}

// A raster column record of zel.<table>.<column>, with a coordinate
// reference when ref is set.
struct Rascol {
    ZE_RASCOLINFO rec{};
    Rascol(LONG id, const char16_t* table, const char16_t* column, bool ref) {
        std::memcpy(rec.tag, "RsC", 4);
        rec.id = id;
        ZES_wstrcpy(rec.description, u"orthophotos");
        ZES_wstrcpy(rec.owner, u"ZEL");
        // The rows keep the database as a parsed name gives it.
        const std::string database = RasterDb::get().name;
        for (size_t i = 0; i < database.size() && i < 31; ++i)
            rec.database[i] =
                static_cast<WCHAR>(std::toupper(static_cast<unsigned char>(database[i])));
        ZES_wstrcpy(rec.table, table);
        ZES_wstrcpy(rec.column, column);
        rec.minimum_id = 5;
        rec.mask = 0x10000;
        if (ref) {
            SgCoordRefCreate(&rec.coordref);
            SgCoordRefSetXY(rec.coordref, -1000, -2000, 500);
            SgCoordRefSetZ(rec.coordref, 0, 1);
            SgCoordRefSetM(rec.coordref, 0, 1);
        }
    }
    ~Rascol() {
        if (rec.coordref != nullptr)
            SgCoordRefFree(rec.coordref);
    }
};

// A band of 4 x 4 blocks of 2 x 2 cells, 8 bits a cell, highest pyramid
// level top.
ZE_RASBANDINFO makeBand(LONG id, LONG raster, LONG column, LONG sequence, LONG top, LONG flags) {
    ZE_RASBANDINFO b;
    std::memset(&b, 0, sizeof b);
    b.values[0] = id;
    b.values[1] = sequence;
    b.values[4] = (top << 16) | flags;
    b.values[5] = 8 << 19;
    b.values[6] = 8;
    b.values[7] = 8;
    b.values[8] = 2;
    b.values[9] = 2;
    b.raster_id = raster;
    b.column_id = column;
    b.envelope = {1, 1, 0, 0}; // not proper: the deletion works from the size
    ZES_wstrcpy(b.name, u"red");
    return b;
}

// The blocks of the band as "band:level:row:col:hex" sorted.
std::string blocks(RasterDb& db, LONG column) {
    return db.rows("SELECT rasterband_id || ':' || rrd_factor || ':' || row_nbr || ':' || col_nbr "
                   "|| ':' || encode(block_data, 'hex') FROM zel.zel_blk_" +
                   std::to_string(column) + " ORDER BY 1");
}

void addBlock(RasterDb& db, LONG column, LONG band, LONG level, LONG row, LONG col,
              const char* hex) {
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_blk_" + std::to_string(column) + " VALUES (" +
                        std::to_string(band) + "," + std::to_string(level) + "," +
                        std::to_string(row) + "," + std::to_string(col) + ", decode('" + hex +
                        "', 'hex'))"));
}

} // namespace

TEST(Db2RasterColumns, WrittenReadListedAndRefused) {
    RASTER_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.RAS_T (ID INTEGER, IMG INTEGER, IMG2 INTEGER)"), 0);
    Rascol a(7, u"RAS_T", u"IMG", true);
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &a.rec), 0) << open.text();
    EXPECT_EQ(DB_sp_rastercolumn_def_insert(conn, &a.rec), -194);
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT rastercolumn_id, description, owner, table_name, raster_column, "
                      "minimum_id, rastercolumn_mask, srid IS NOT NULL, cdate > 0 FROM "
                      "zel.raster_columns"),
              "7|orthophotos|ZEL|RAS_T|IMG|5|65536|t|t");

    // By id, into a record with a reference and one without.
    Rascol got(0, u"", u"", true);
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, 7, &got.rec), 0) << open.text();
    EXPECT_EQ(narrow(got.rec.table), "RAS_T");
    EXPECT_EQ(narrow(got.rec.column), "IMG");
    EXPECT_EQ(got.rec.minimum_id, 5);
    EXPECT_EQ(got.rec.privileges, 30);
    ASSERT_NE(got.rec.coordref, nullptr);
    double fx = 0, fy = 0, u = 0;
    SgCoordRefGetXY(got.rec.coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, -1000);
    EXPECT_EQ(fy, -2000);
    EXPECT_EQ(u, 500);
    ZE_RASCOLINFO bare{};
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, 7, &bare), 0);
    EXPECT_EQ(bare.coordref, nullptr);
    EXPECT_EQ(narrow(bare.description), "orthophotos");

    // Refusals of a read.
    struct Miss {
        LONG id;
    } const misses[] = {{0}, {-3}, {8}};
    for (const Miss& m : misses) {
        ZE_RASCOLINFO r{};
        EXPECT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, m.id, &r), -226) << m.id;
    }

    // By name; a second raster column without spatial reference and with a
    // NULL minimum id; a table of two raster columns needs the column.
    Rascol b(8, u"RAS_T", u"IMG2", false);
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &b.rec), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_TRUE(
        db.exec("UPDATE zel.raster_columns SET minimum_id = NULL WHERE rastercolumn_id = 8"));
    Rascol byName(0, u"", u"", true);
    SG_COORDREF mine = byName.rec.coordref;
    ASSERT_EQ(
        DB_rastercolumn_get_info_by_name(conn, nullptr, u"ras_t", u"img2", u"ZEL", &byName.rec), 0)
        << open.text();
    EXPECT_EQ(byName.rec.id, 8);
    EXPECT_EQ(byName.rec.minimum_id, 1);
    EXPECT_EQ(byName.rec.coordref, nullptr); // no spatial reference, whatever was attached
    byName.rec.coordref = mine;
    ZE_RASCOLINFO r{};
    EXPECT_EQ(DB_rastercolumn_get_info_by_name(conn, nullptr, u"ZEL.RAS_T", nullptr, u"ZEL", &r),
              -247);
    EXPECT_EQ(DB_rastercolumn_get_info_by_name(conn, nullptr, u"", nullptr, u"ZEL", &r), -65);
    EXPECT_EQ(DB_rastercolumn_get_info_by_name(conn, nullptr, u"RAS_T", nullptr, u"", &r), -65);
    EXPECT_EQ(DB_rastercolumn_get_info_by_name(conn, nullptr, u"RAS_T", u"ID", u"ZEL", &r), -226);

    // The list, by id.
    ZE_RASCOLINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_rastercolumn_get_info_list(conn, &list, &count), 0) << open.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].id, 7);
    EXPECT_NE(list[0].coordref, nullptr);
    EXPECT_EQ(list[1].id, 8);
    EXPECT_EQ(list[1].coordref, nullptr);
    DB_rastercolumn_info_list_free(list, count);

    // Update, rename and delete.
    ZES_wstrcpy(a.rec.description, u"scans");
    a.rec.minimum_id = 9;
    SgCoordRefSetXY(a.rec.coordref, -10, -20, 100);
    ASSERT_EQ(DB_sp_rastercolumn_def_update(conn, &a.rec), 0) << open.text();
    ASSERT_EQ(DB_sp_rastercolumn_def_rename(conn, 7, u"RAS_RENAMED"), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT description, minimum_id, table_name FROM zel.raster_columns WHERE "
                      "rastercolumn_id = 7"),
              "scans|9|RAS_RENAMED");
    // Only raster column 7 uses its spatial reference: the system is
    // altered in place and keeps its grid.
    Rascol after(0, u"", u"", true);
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, 7, &after.rec), 0);
    SgCoordRefGetXY(after.rec.coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, -1000);
    EXPECT_EQ(u, 500);
    // Raster column 8 had none: it gets one of its own.
    SgCoordRefCreate(&b.rec.coordref);
    SgCoordRefSetXY(b.rec.coordref, -10, -20, 100);
    ASSERT_EQ(DB_sp_rastercolumn_def_update(conn, &b.rec), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    Rascol eight(0, u"", u"", true);
    ASSERT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, 8, &eight.rec), 0);
    ASSERT_NE(eight.rec.coordref, nullptr);
    SgCoordRefGetXY(eight.rec.coordref, &fx, &fy, &u);
    EXPECT_EQ(fx, -10);
    EXPECT_EQ(fy, -20);
    EXPECT_EQ(u, 100);
    ASSERT_EQ(DB_sp_rastercolumn_def_delete(conn, 8), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT rastercolumn_id FROM zel.raster_columns ORDER BY 1"), "7");
    ZE_RASCOLINFO gone{};
    EXPECT_EQ(DB_rastercolumn_get_info_by_id(conn, nullptr, 8, &gone), -226);

    // The roads of other databases.
    LONG n = 77, *ids = nullptr;
    EXPECT_EQ(DB_rastercolumn_def_delete(conn, 7), -1);
    EXPECT_EQ(DB_rastercolumn_def_update(conn, &a.rec), -1);
    EXPECT_EQ(DB_rastercolumn_set_load_mode(conn, &a.rec, 1), 0);
    EXPECT_EQ(DB_view_rastercolumn_get_ids(conn, 7, &n, &ids), 0);
    EXPECT_EQ(n, 77);
    EXPECT_EQ(ids, nullptr);
}

TEST(Db2RasterColumns, TablesTriggersBandsBlocksAndRasters) {
    RASTER_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.RAS_T (ID INTEGER, NAME VARCHAR(10))"), 0);
    Rascol a(7, u"RAS_T", u"IMG", false);
    ZE_RASCOLINFO check = a.rec;
    ZES_wstrcpy(check.owner, u"");
    ASSERT_EQ(DB_rastercolumn_verify_table(conn, &check), 0) << open.text();
    EXPECT_EQ(narrow(check.owner), "ZEL");
    ZE_RASCOLINFO same = a.rec;
    ZES_wstrcpy(same.column, u"ras_t");
    EXPECT_EQ(DB_rastercolumn_verify_table(conn, &same), -443);
    ZE_RASCOLINFO other = a.rec;
    ZES_wstrcpy(other.owner, u"SOMEONE");
    EXPECT_EQ(DB_rastercolumn_verify_table(conn, &other), -96);
    ZE_RASCOLINFO text = a.rec;
    ZES_wstrcpy(text.column, u"NAME");
    EXPECT_EQ(DB_rastercolumn_verify_table(conn, &text), -114);

    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &a.rec), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(conn, &a.rec), 0) << open.text();
    ASSERT_EQ(DB_rastercolumn_alter_user_table(conn, &a.rec, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT tablename FROM pg_tables WHERE schemaname = 'zel' AND tablename "
                      "LIKE 'zel\\_%\\_7' ORDER BY 1"),
              "zel_aux_7 zel_blk_7 zel_bnd_7 zel_ras_7");
    // The registration of the column's table lists the four as its side
    // tables.
    {
        ZE_REGINFO reg;
        std::memset(&reg, 0, sizeof reg);
        reg.flags = 0x40;
        ZES_wstrcpy(reg.table, u"RAS_T");
        ZES_wstrcpy(reg.owner, u"ZEL");
        WCHAR** names = nullptr;
        LONG n = -1;
        ASSERT_EQ(DB_registration_get_dependent_tables(conn, &reg, u"RAS_T", &names, &n), 0)
            << open.text();
        std::vector<std::string> listed;
        for (LONG i = 0; i < n; ++i)
            listed.push_back(narrow(names[i]));
        DB_registration_free_dependent_tables(names, n);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed,
                  (std::vector<std::string>{"ZEL_AUX_7", "ZEL_BLK_7", "ZEL_BND_7", "ZEL_RAS_7"}));
    }
    EXPECT_EQ(db.rows("SELECT indexname FROM pg_indexes WHERE tablename = 'zel_blk_7'"),
              "zel_blk_7_uk");
    EXPECT_EQ(db.rows("SELECT tgname FROM pg_trigger WHERE tgrelid = 'zel.ras_t'::regclass ORDER "
                      "BY 1"),
              "rl_del_7 rl_ins_7 rl_upd_7a rl_upd_7b");
    // A column that holds values cannot become a raster column.
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.RAS_T (ID, NAME) VALUES (1, 'x')"), 0);

    // A raster, its row in the user table, the triggers.
    ZE_RASTERINFO ras{};
    ras.raster_id = 3;
    ras.column_id = 7;
    ZES_wstrcpy(ras.description, u"tile 3");
    ASSERT_EQ(DB_raster_def_insert(conn, &ras), 0) << open.text();
    EXPECT_EQ(DB_raster_def_insert(conn, &ras), -234);
    ZE_RASTERINFO back{};
    ASSERT_EQ(DB_raster_get_info_by_id(conn, nullptr, 7, 3, &back), 0);
    EXPECT_EQ(narrow(back.description), "tile 3");
    EXPECT_EQ(DB_raster_get_info_by_id(conn, nullptr, 7, 4, &back), -235);
    LONG max = -1;
    ASSERT_EQ(DB_raster_get_max_id(conn, 7, &max), 0);
    EXPECT_EQ(max, 3);
    EXPECT_NE(exec(conn, u"INSERT INTO ZEL.RAS_T (ID, IMG) VALUES (2, 99)"), 0); // no raster 99
    db_rollback_ddlsql(conn);
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.RAS_T (ID, IMG) VALUES (2, 3)"), 0) << open.text();
    EXPECT_NE(exec(conn, u"UPDATE ZEL.RAS_T SET IMG = 99 WHERE ID = 2"), 0); // another id
    db_rollback_ddlsql(conn);
    EXPECT_EQ(db.rows("SELECT coalesce(raster_flags::text, '-') FROM zel.zel_ras_7"), "-");

    // Bands: inserted, read, listed, updated.
    ZE_RASBANDINFO b1 = makeBand(11, 3, 7, 1, 2, 0x4000);
    ZE_RASBANDINFO b2 = makeBand(12, 3, 7, 2, 0, 0);
    ASSERT_EQ(DB_rasterband_def_insert(conn, &b1), 0) << open.text();
    ASSERT_EQ(DB_rasterband_def_insert(conn, &b2), 0) << open.text();
    EXPECT_EQ(DB_rasterband_def_insert(conn, &b2), -194);
    ZE_RASBANDINFO got{};
    ASSERT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, 7, 11, &got), 0) << open.text();
    EXPECT_EQ(got.values[1], 1);
    EXPECT_EQ(got.values[4], (2 << 16) | 0x4000);
    EXPECT_EQ(got.values[5], 8 << 19);
    EXPECT_EQ(narrow(got.name), "red");
    EXPECT_GT(got.values[2], 0);
    EXPECT_EQ(DB_rasterband_get_info_by_id(conn, nullptr, 7, 99, &got), -233);
    ZE_RASBANDINFO* list = nullptr;
    LONG count = 0;
    ASSERT_EQ(DB_rasterband_get_info_list(conn, 7, 3, &list, &count), 0) << open.text();
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0].values[0], 11);
    EXPECT_EQ(list[1].values[0], 12);
    std::free(list);
    ASSERT_EQ(DB_rasterband_get_info_list(conn, 7, 0, &list, &count), 0);
    EXPECT_EQ(count, 2);
    std::free(list);
    b2.values[1] = 1; // the sequence number of band 11
    EXPECT_EQ(DB_rasterband_def_update(conn, &b2), -258);
    b2.values[1] = 2;
    ZES_wstrcpy(b2.name, u"green");
    ASSERT_EQ(DB_rasterband_def_update(conn, &b2), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT name FROM zel.zel_bnd_7 WHERE rasterband_id = 12"), "green");
    ASSERT_EQ(DB_rasterband_get_max_id(conn, 7, &max), 0);
    EXPECT_EQ(max, 12);

    // Serialized objects: refused types, written twice, one longer than the
    // first read's room returned whole.
    std::vector<unsigned char> stats(6000);
    for (size_t i = 0; i < stats.size(); ++i)
        stats[i] = static_cast<unsigned char>(i * 7);
    stats[0] = 0, stats[1] = 0, stats[2] = 0x17, stats[3] = 0x70; // 6000, big-endian
    EXPECT_EQ(DB_rasterband_set_serialized_object(conn, 7, 3, 11, 7, stats.data(), 10, 1), -66);
    ASSERT_EQ(DB_rasterband_set_serialized_object(conn, 7, 3, 11, 2, stats.data(), 100, 1), 0)
        << open.text();
    ASSERT_EQ(DB_rasterband_set_serialized_object(conn, 7, 3, 11, 2, stats.data(),
                                                  static_cast<LONG>(stats.size()), 1),
              0)
        << open.text();
    EXPECT_EQ(db.rows("SELECT count(*), max(length(object)) FROM zel.zel_aux_7"), "1|6000");
    void* data = nullptr;
    LONG length = 0;
    ASSERT_EQ(DB_rasterband_get_serialized_object(conn, 7, 3, 11, 2, &data, &length), 0)
        << open.text();
    ASSERT_EQ(length, 6000);
    EXPECT_EQ(std::memcmp(data, stats.data(), stats.size()), 0);
    std::free(data);
    ASSERT_EQ(DB_rasterband_get_serialized_object(conn, 7, 3, 11, 3, &data, &length), 0);
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(DB_rasterband_get_serialized_object(conn, 7, 3, 11, 1, &data, &length), -66);
    EXPECT_EQ(DB_rasterband_get_serialized_object(conn, 7, 3, 11, 2, nullptr, &length), -65);

    // Blocks of band 11 at levels 0 and 2 (no level 1); the update
    // protocol: saved, rewritten, rolled back; saved, rewritten, committed.
    addBlock(db, 7, 11, 0, 0, 0, "00112233");
    addBlock(db, 7, 11, 0, 0, 1, "44556677");
    addBlock(db, 7, 11, 0, 1, 0, "8899aabb");
    addBlock(db, 7, 11, 2, 0, 0, "ccddeeff");
    const std::string original = blocks(db, 7);
    const ENVELOPE all{0, 0, 3, 3};
    EXPECT_EQ(DB_rasterband_save_pyramid(conn, &b1, &all, 3, 2), 0); // nothing to do
    EXPECT_EQ(blocks(db, 7), original);
    ASSERT_EQ(DB_rasterband_save_pyramid(conn, &b1, &all, 0, 2), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_blk_7 WHERE rasterband_id = -11"), "4");
    addBlock(db, 7, 11, 0, 0, 0, "deadbeef");
    ASSERT_EQ(DB_rasterband_delete_pyramid(conn, &b1, &all, 0, 2, 1), 0);
    ASSERT_EQ(DB_rasterband_restore_pyramid(conn, &b1, &all, 0, 2), 0);
    EXPECT_EQ(blocks(db, 7), original); // pixel for pixel as before
    ASSERT_EQ(DB_rasterband_save_pyramid(conn, &b1, &all, 0, 2), 0);
    addBlock(db, 7, 11, 0, 0, 0, "01020304");
    ASSERT_EQ(DB_rasterband_delete_pyramid(conn, &b1, &all, 0, 2, 0), 0);
    EXPECT_EQ(blocks(db, 7), "11:0:0:0:01020304");

    // A mosaic of level-0 tiles: rolled back block for block.
    addBlock(db, 7, 11, 0, 0, 1, "44556677");
    const ENVELOPE first{0, 0, 0, 0};
    ASSERT_EQ(DB_rasterband_save_pyramid(conn, &b1, &first, 0, 0), 0);
    addBlock(db, 7, 11, 0, 0, 0, "ffffffff");
    ASSERT_EQ(DB_rasterband_restore_tiles(conn, &b1, &all), 0) << open.text();
    EXPECT_EQ(blocks(db, 7), "11:0:0:0:01020304 11:0:0:1:44556677");
    ASSERT_EQ(DB_rasterband_save_pyramid(conn, &b1, &first, 0, 0), 0);
    addBlock(db, 7, 11, 0, 0, 0, "ffffffff");
    ASSERT_EQ(DB_rasterband_delete_tiles(conn, &b1, &all, 0), 0);
    EXPECT_EQ(blocks(db, 7), "11:0:0:0:ffffffff 11:0:0:1:44556677");

    // Deleting all blocks: levels 0 and 2 of band 11 (level 1 is skipped:
    // its blocks stay), level 0 only of band 12.
    addBlock(db, 7, 11, 1, 0, 0, "11111111");
    addBlock(db, 7, 11, 2, 1, 1, "22222222");
    addBlock(db, 7, 12, 0, 3, 3, "33333333");
    addBlock(db, 7, 12, 1, 0, 0, "44444444");
    ASSERT_EQ(db_rasterband_delete_data(conn, &b1), 0) << open.text();
    ASSERT_EQ(db_rasterband_delete_data(conn, &b2), 0) << open.text();
    EXPECT_EQ(blocks(db, 7), "11:1:0:0:11111111 12:1:0:0:44444444");
    // A one-cell band with a proper extent keeps its blocks.
    ZE_RASBANDINFO one = makeBand(13, 3, 7, 3, 0, 0);
    one.values[6] = one.values[7] = 1;
    one.envelope = {0, 0, 1, 1};
    addBlock(db, 7, 13, 0, 0, 0, "55555555");
    ASSERT_EQ(db_rasterband_delete_data(conn, &one), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_blk_7 WHERE rasterband_id = 13"), "1");

    // Band 12 deleted with its blocks and objects.
    ASSERT_EQ(DB_rasterband_set_serialized_object(conn, 7, 3, 12, 3, stats.data(), 50, 1), 0);
    addBlock(db, 7, 12, 0, 0, 0, "66666666");
    ASSERT_EQ(DB_rasterband_def_delete(conn, &b2), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_bnd_7 WHERE rasterband_id = 12"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_aux_7 WHERE rasterband_id = 12"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_blk_7 WHERE rasterband_id = 12 AND "
                      "rrd_factor = 0"),
              "0");

    // Multiple use and orphans: raster 3 is used by row 2; raster 4 by
    // nobody; deleting row 2 marks raster 3, and the orphan clean-up removes
    // both with their bands.
    ZE_RASTERINFO r4{};
    r4.raster_id = 4;
    r4.column_id = 7;
    ASSERT_EQ(DB_raster_def_insert(conn, &r4), 0);
    ZE_REGINFO reg{};
    reg.id = 41;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"RAS_T");
    ZES_wstrcpy(reg.rowid_column, u"ID");
    ASSERT_EQ(db_rastercolumn_delete_orphan_rasters(conn, &reg, &a.rec, 0), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT raster_id FROM zel.zel_ras_7 ORDER BY 1"), "3");
    ASSERT_EQ(exec(conn, u"DELETE FROM ZEL.RAS_T WHERE ID = 2"), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT raster_flags FROM zel.zel_ras_7"), "3");
    ASSERT_EQ(db_rastercolumn_delete_orphan_rasters(conn, &reg, &a.rec, 0), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_ras_7"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_bnd_7"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_aux_7"), "0");

    // Truncation keeps the tables and the triggers; a second column with
    // mask bit 0x100000 has no block index and loses its triggers.
    ASSERT_EQ(DB_raster_def_insert(conn, &ras), 0);
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.RAS_T (ID, IMG) VALUES (5, 3)"), 0);
    ASSERT_EQ(DB_rastercolumn_truncate_tables(conn, &a.rec, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*), count(img) FROM zel.ras_t"), "2|0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_ras_7"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'zel.ras_t'::regclass"),
              "4");
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.RAS_TWO (ID INTEGER)"), 0);
    Rascol c(9, u"RAS_TWO", u"PIX", false);
    c.rec.mask |= 0x100000;
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &c.rec), 0);
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(conn, &c.rec), 0) << open.text();
    ASSERT_EQ(DB_rastercolumn_alter_user_table(conn, &c.rec, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_indexes WHERE tablename = 'zel_blk_9'"), "0");
    ASSERT_EQ(DB_rastercolumn_truncate_tables(conn, &c.rec, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'zel.ras_two'::regclass"),
              "0");

    // Dropped, and dropped again.
    ASSERT_EQ(DB_rastercolumn_drop_user_trigger(conn, 7), 0) << open.text();
    EXPECT_EQ(DB_rastercolumn_drop_user_trigger(conn, 7), 0);
    ASSERT_EQ(DB_rastercolumn_drop_tables(conn, &a.rec), 0) << open.text();
    EXPECT_EQ(DB_rastercolumn_drop_tables(conn, &a.rec), 0);
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_tables WHERE tablename LIKE 'zel\\_%\\_7'"), "0");
}

TEST(Db2RasterColumns, AColumnWithValuesIsRefused) {
    RASTER_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.RAS_T (ID INTEGER, IMG INTEGER)"), 0);
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.RAS_T VALUES (1, 17)"), 0);
    Rascol a(7, u"RAS_T", u"IMG", false);
    EXPECT_EQ(DB_rastercolumn_alter_user_table(conn, &a.rec, nullptr), -193);
    ASSERT_EQ(exec(conn, u"UPDATE ZEL.RAS_T SET IMG = NULL"), 0);
    // An existing column of NULLs is taken as it is.
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &a.rec), 0);
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(conn, &a.rec), 0) << open.text();
    EXPECT_EQ(DB_rastercolumn_alter_user_table(conn, &a.rec, nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_trigger WHERE tgrelid = 'zel.ras_t'::regclass"),
              "4");
}

// Rasters of a multiversioned table: an adds row that goes takes its raster
// (bands and blocks) along unless another row holds it, and a state that
// leaves the table takes the rasters only its rows held.
TEST(Db2RasterColumns, VersionedRowsTakeTheRastersOnlyTheyHeld) {
    RASTER_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.rv, zel.a77, zel.d77"));
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.RV (OBJECTID INTEGER, IMG INTEGER)"), 0);
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.A77 (OBJECTID INTEGER, IMG INTEGER, ZEL_STATE_ID "
                         u"BIGINT)"),
              0);
    ASSERT_EQ(exec(conn, u"CREATE TABLE ZEL.D77 (ZEL_DELETES_ROW_ID INTEGER, ZEL_STATE_ID BIGINT, "
                         u"DELETED_AT BIGINT)"),
              0);
    Rascol a(17, u"RV", u"IMG", false);
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &a.rec), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(conn, &a.rec), 0) << open.text();
    for (LONG id : {1, 2, 3}) {
        ZE_RASTERINFO r{};
        r.raster_id = id;
        r.column_id = 17;
        ASSERT_EQ(DB_raster_def_insert(conn, &r), 0) << open.text();
    }
    ZE_RASBANDINFO b1 = makeBand(11, 1, 17, 1, 0, 0), b3 = makeBand(13, 3, 17, 1, 0, 0);
    ASSERT_EQ(DB_rasterband_def_insert(conn, &b1), 0);
    ASSERT_EQ(DB_rasterband_def_insert(conn, &b3), 0);
    addBlock(db, 17, 11, 0, 0, 0, "0a0b0c0d");
    addBlock(db, 17, 13, 0, 1, 1, "01010101");
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.RV VALUES (2, 2)"), 0);
    ASSERT_EQ(exec(conn, u"INSERT INTO ZEL.A77 VALUES (1, 1, 3), (2, 2, 3), (3, 3, 4)"), 0);
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    DB_log_init(conn);

    ZE_REGINFO reg{};
    reg.id = 77;
    reg.flags = 0x1 | 0x2 | 0x8 | 0x40;
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"RV");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    ASSERT_EQ(DB_registered_table_delete_adds_row(conn, nullptr, &reg, 0, 1, 3, 0, nullptr, 1), 0)
        << open.text();
    ASSERT_EQ(DB_registered_table_delete_adds_row(conn, nullptr, &reg, 0, 2, 3, 0, nullptr, 2), 0)
        << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    EXPECT_EQ(db.rows("SELECT raster_id FROM zel.zel_ras_17 ORDER BY 1"), "2 3");
    EXPECT_EQ(db.rows("SELECT rasterband_id FROM zel.zel_bnd_17"), "13");
    EXPECT_EQ(blocks(db, 17), "13:0:1:1:01010101");

    ASSERT_EQ(DB_registered_table_remove_state_list(conn, &reg, u"4"), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.a77"), "0");
    EXPECT_EQ(db.rows("SELECT raster_id FROM zel.zel_ras_17"), "2");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_bnd_17"), "0");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.zel_blk_17"), "0");
    // A versioned update giving a raster to a column that is not the
    // table's raster column is refused, as one for a table without a
    // raster column.
    {
        _DB_StreamRecord* s = nullptr;
        DB_STREAM_SPEC spec{};
        spec.max_array_size = 1;
        ASSERT_EQ(DB_stream_init(&s, conn, conn->current_user, "rv", &spec), 0);
        ZE_COLUMN_DEFW def{};
        ZES_wstrcpy(def.column_name, u"OBJECTID");
        def.zel_type = ZE_RASTER_TYPE;
        EXPECT_EQ(DB_stream_set_row_state_init(s, &reg, 1, &def, 1), -83);
        ZE_REGINFO plain = reg;
        plain.flags &= ~0x40;
        ZES_wstrcpy(def.column_name, u"IMG");
        EXPECT_EQ(DB_stream_set_row_state_init(s, &plain, 1, &def, 1), -83);
        DB_stream_close(s, 1, 1);
        DB_stream_free_record(s);
    }
    // The pyramid of a raster object of the DBMS's raster type: DB2 has
    // none, the column's blocks stay as they are.
    ZE_RASTERATTR attr{};
    EXPECT_EQ(DB_geor_update_pyramid(nullptr, &reg, nullptr, &a.rec, &attr, 0), 0);
    EXPECT_EQ(db.rows("SELECT raster_id FROM zel.zel_ras_17"), "2");
    DB_log_end(conn);
}
