// The state-tree repair and diagnosis on the test cluster, on an instance
// with its system tables, lock tables and procedures: a multiversioned
// table with adds rows and deletes entries of a state that no longer
// exists and a row id that a version's state sees twice is diagnosed (the
// report's lines), repaired (each state's view then holds each row once)
// and diagnosed clean; refusals for another user.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "Db2ProgramDb.h"
#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbinstance.h"
#include "dblog.h"
#include "dbrasbnd_io.h"
#include "dbrascol_io.h"
#include "dbrascol_tables.h"
#include "dbraster_io.h"
#include "dbrepair_tree.h"
#include "dbs_lock.h"
#include "dbstate_tables.h"
#include "dbsystab.h"
#include "dbsystab_colreg.h"
#include "dbxml_io.h"
#include "zeldb_instance.h"
#include "zeldb_raster.h"
#include "zeldbtune.h"
#include "zelschema.h"
#include "zelwstr.h"

namespace {

struct RepairDb : db2test::ProgramDb {
    static RepairDb& get() { return once<RepairDb>(); }
    RepairDb() {
        if (!make("rp", "/tmp/zeldb2rep.XXXXXX",
                  "CREATE SCHEMA IF NOT EXISTS zel AUTHORIZATION zel; CALL db2gse.st_enable_db(0, "
                  "'')"))
            return;
        create([](_DB_ConnectionRecord* conn) {
            int rc = DB_instance_system_tables_create(conn, nullptr);
            // The server's configuration and the column registry, which an
            // XML column is made in.
            if (rc == 0)
                rc = DB_instance_svr_config_tables_create(conn, nullptr);
            if (rc == 0 && DB_instance_column_registry_table_exists(conn) != 0)
                rc = DB_instance_column_registry_table_create(conn, nullptr);
            ZES_DBTUNE_SYSCONFIG storage{};
            storage.marker = 100;
            if (rc == 0)
                rc = DBS_table_locks_create(conn, &storage);
            // The raster tables' storage keyword (after the lock tables,
            // which take the default storage).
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

std::string tableSetUp(const std::string& database) {
    return "DELETE FROM zel.table_registry; DELETE FROM zel.versions; DELETE FROM zel.states WHERE "
           "state_id > 0; DELETE FROM zel.state_lineages; DELETE FROM zel.table_locks; "
           "DROP TABLE IF EXISTS zel.t9, zel.a9, zel.d9; "
           "CREATE TABLE zel.t9 (objectid integer PRIMARY KEY, val integer); "
           "INSERT INTO zel.t9 SELECT i, i * 10 FROM generate_series(1, 6) i; "
           "CREATE TABLE zel.a9 (objectid integer, val integer, zel_state_id bigint); "
           "CREATE TABLE zel.d9 (zel_deletes_row_id integer, zel_state_id bigint, deleted_at "
           "bigint); GRANT ALL ON zel.t9, zel.a9, zel.d9 TO PUBLIC; "
           "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
           "rowid_column, object_flags, registration_date) VALUES (9, '" +
           database +
           "', 'ZEL', 'T9', 'OBJECTID', 11, 0); "
           "INSERT INTO zel.states VALUES (1, 'ZEL', now(), now(), 0, 1), (2, 'ZEL', now(), "
           "now(), 1, 1); INSERT INTO zel.state_lineages VALUES (1, 0), (1, 1), (1, 2); "
           "INSERT INTO zel.versions (name, owner, version_id, status, state_id, creation_time) "
           "VALUES ('V2', 'ZEL', 1, 0, 2, now()); "
           // Row 5 added again in state 1 (its base row not hidden); an adds row
           // and two entries of states 7 and 9 that do not exist.
           "INSERT INTO zel.a9 VALUES (5, 51, 1), (2, 21, 7); "
           "INSERT INTO zel.d9 VALUES (3, 0, 7), (4, 0, 9), (2, 0, 1)";
}

struct RepairOpen : db2test::ProgramOpen {
    explicit RepairOpen(RepairDb& db) : ProgramOpen(db, {}) {
        db.exec(tableSetUp(db.name));
        if (conn != nullptr) {
            conn->server_id = 4242;
            DB_log_init(conn);
        }
    }
    ~RepairOpen() {
        if (conn != nullptr) {
            DB_log_end(conn);
            db_log_release(conn);
        }
    }
};

// The report of a diagnosis.
std::string diagnose(_DB_ConnectionRecord* conn, const WCHAR* tables, const WCHAR* versions,
                     int* rc) {
    std::FILE* f = std::tmpfile();
    *rc = DB_instance_state_tree_diagnose_tables(conn, tables, versions, f);
    std::rewind(f);
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, f) != nullptr)
        text += buf;
    std::fclose(f);
    return text;
}

} // namespace

TEST(Db2StateTreeRepair, DeadRowsAndDuplicatesAreReportedThenRepaired) {
    DB2_NEED_PG();
    RepairDb& db = RepairDb::get();
    ASSERT_TRUE(db.ok) << db.why;
    RepairOpen open(db);
    ASSERT_EQ(open.rc, 0) << open.text();
    _DB_ConnectionRecord* conn = open.conn;

    int rc = -1;
    std::string report = diagnose(conn, u"zel.t9", u"*", &rc);
    EXPECT_EQ(rc, 0) << open.text();
    EXPECT_NE(report.find("1 rows referencing nonexistent states found in"), std::string::npos)
        << report;
    EXPECT_NE(report.find("2 rows referencing nonexistent states found in"), std::string::npos)
        << report;
    EXPECT_NE(report.find("1 duplicate rows found in"), std::string::npos) << report;
    EXPECT_NE(report.find("1 multiversioned tables examined,"), std::string::npos) << report;
    // Without a version selection the duplicates are not looked at.
    report = diagnose(conn, nullptr, nullptr, &rc);
    EXPECT_EQ(report.find("duplicate rows found"), std::string::npos) << report;

    // Another user is refused before any work.
    WCHAR user[DB_NAME_UNITS + 1];
    ZES_wstrcpy(user, conn->current_user);
    ZES_wstrcpy(conn->current_user, u"BOB");
    EXPECT_EQ(DB_instance_state_tree_repair_tables(conn, nullptr, u"*"), -25);
    ZES_wstrcpy(conn->current_user, user);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.a9"), "2");

    ASSERT_EQ(DB_instance_state_tree_repair_tables(conn, u"ZEL.T9", u"V2"), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT objectid || ':' || zel_state_id FROM zel.a9"), "5:1");
    EXPECT_EQ(db.rows("SELECT zel_deletes_row_id || ':' || zel_state_id || ':' || deleted_at "
                      "FROM zel.d9 ORDER BY 1"),
              "2:0:1 5:0:1");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.table_locks"), "0");
    report = diagnose(conn, u"T9", u"*", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(report.find("found in"), std::string::npos) << report;
    EXPECT_EQ(DB_instance_update_table_stats(conn, nullptr), -83);
    EXPECT_EQ(DB_instance_delete_project_instance(conn), 0);
}

// The tables a repair takes: a file of names (comment and empty lines
// skipped, a bare name the connection user's) selects only those named; a
// missing file is refused; a table another process holds locked ends the
// repair untouched and is skipped by the diagnosis; a version at state 0
// looks at no duplicates.
TEST(Db2StateTreeRepair, SelectionFilesLocksAndVersionsDecideWhatIsTouched) {
    DB2_NEED_PG();
    RepairDb& db = RepairDb::get();
    ASSERT_TRUE(db.ok) << db.why;
    RepairOpen open(db);
    ASSERT_EQ(open.rc, 0) << open.text();
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("INSERT INTO zel.versions (name, owner, version_id, status, state_id, "
                        "creation_time) VALUES ('V0', 'ZEL', 2, 0, 0, now())"));
    auto adds = [&] { return db.rows("SELECT count(*) FROM zel.a9"); };
    char path[] = "/tmp/zeldb2sel.XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    auto write = [&](const std::string& text) {
        std::FILE* f = std::fopen(path, "w");
        ASSERT_NE(f, nullptr);
        std::fputs(text.c_str(), f);
        std::fclose(f);
    };
    auto selection = [&](const char* form) {
        const std::string s = std::string(form) + path;
        return std::u16string(s.begin(), s.end());
    };
    // A file that names another table only: nothing changes.
    write("# tables to repair\n/* none of them t9 */\n\nZEL.T99\n");
    ASSERT_EQ(DB_instance_state_tree_repair_tables(conn, selection("file=").c_str(), u"*"), 0)
        << open.text();
    EXPECT_EQ(adds(), "2");
    // A missing file.
    EXPECT_EQ(DB_instance_state_tree_repair_tables(conn, u"file=/tmp/zeldb2sel.none", u"*"), -79);
    // Another process holds the table: the repair stops, the diagnosis
    // skips it.
    ASSERT_EQ(DBS_table_lock_add(conn, conn->lock_process_id + 1000, 9, 2), 0) << open.text();
    write("\n# the bare name\nT9\n");
    EXPECT_EQ(DB_instance_state_tree_repair_tables(conn, selection("FILE =  ").c_str(), u"*"), -49);
    EXPECT_EQ(adds(), "2");
    int rc = 0;
    std::string report = diagnose(conn, u"T9", u"*", &rc);
    EXPECT_EQ(report.find("found in"), std::string::npos) << report;
    EXPECT_NE(report.find("0 multiversioned tables examined,"), std::string::npos) << report;
    ASSERT_EQ(DBS_table_lock_delete(conn, conn->lock_process_id + 1000, 9), 0) << open.text();
    // A version at state 0 is no version selection: dead rows only.
    report = diagnose(conn, u"T9", u"V0", &rc);
    EXPECT_EQ(rc, 0) << open.text();
    EXPECT_NE(report.find("rows referencing nonexistent states found in"), std::string::npos)
        << report;
    EXPECT_EQ(report.find("duplicate rows found"), std::string::npos) << report;
    // The file that names it repairs it.
    ASSERT_EQ(DB_instance_state_tree_repair_tables(conn, selection("file = ").c_str(), u"V2"), 0)
        << open.text();
    EXPECT_EQ(db.rows("SELECT objectid || ':' || zel_state_id FROM zel.a9"), "5:1");
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.table_locks"), "0");
    close(fd);
    std::remove(path);
}

// A repair that removes dead adds rows removes the rasters only they held:
// their rows, bands and blocks; the rasters of the rows kept stay byte for
// byte.
TEST(Db2StateTreeRepair, DeadAddsRowsTakeTheirRastersWithThem) {
    DB2_NEED_PG();
    RepairDb& db = RepairDb::get();
    ASSERT_TRUE(db.ok) << db.why;
    RepairOpen open(db);
    ASSERT_EQ(open.rc, 0) << open.text();
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(
        db.exec("DELETE FROM zel.raster_columns; DROP TABLE IF EXISTS zel.zel_ras_19, "
                "zel.zel_bnd_19, zel.zel_aux_19, zel.zel_blk_19 CASCADE; "
                "ALTER TABLE zel.t9 ADD COLUMN img integer; ALTER TABLE zel.t9 OWNER TO zel; "
                "ALTER TABLE zel.a9 ADD COLUMN img integer; "
                "UPDATE zel.a9 SET img = CASE objectid WHEN 5 THEN 2 ELSE 1 END; "
                "UPDATE zel.table_registry SET object_flags = object_flags | 64 "
                "WHERE registration_id = 9"));
    ZE_RASCOLINFO col{};
    std::memcpy(col.tag, "RsC", 4);
    col.id = 19;
    ZES_wstrcpy(col.owner, u"ZEL");
    for (size_t i = 0; i < db.name.size() && i < 31; ++i)
        col.database[i] = static_cast<WCHAR>(std::toupper(static_cast<unsigned char>(db.name[i])));
    ZES_wstrcpy(col.table, u"T9");
    ZES_wstrcpy(col.column, u"IMG");
    col.minimum_id = 1;
    col.mask = 0x10000;
    ASSERT_EQ(DB_sp_rastercolumn_def_insert(conn, &col), 0) << open.text();
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_EQ(DB_rastercolumn_create_tables(conn, &col), 0) << open.text();
    for (LONG id : {1, 2}) {
        ZE_RASTERINFO r{};
        r.raster_id = id;
        r.column_id = 19;
        ASSERT_EQ(DB_raster_def_insert(conn, &r), 0) << open.text();
        ZE_RASBANDINFO b;
        std::memset(&b, 0, sizeof b);
        b.values[0] = 10 + id;
        b.values[1] = 1;
        b.values[5] = 8 << 19;
        b.values[6] = b.values[7] = 8;
        b.values[8] = b.values[9] = 2;
        b.raster_id = id;
        b.column_id = 19;
        b.envelope = {1, 1, 0, 0};
        ZES_wstrcpy(b.name, u"red");
        ASSERT_EQ(DB_rasterband_def_insert(conn, &b), 0) << open.text();
    }
    ASSERT_EQ(db_commit_ddlsql(conn), 0);
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_blk_19 VALUES (11, 0, 0, 0, decode('0a0b0c0d', "
                        "'hex')), (12, 0, 0, 0, decode('00ff10ef', 'hex')), (12, 0, 1, 1, "
                        "decode('01020304', 'hex'))"));
    const std::string kept_band =
        db.rows("SELECT encode(sha256(row(b.*)::text::bytea), 'hex') FROM zel.zel_bnd_19 b "
                "WHERE rasterband_id = 12");
    ASSERT_FALSE(kept_band.empty());

    ASSERT_EQ(DB_instance_state_tree_repair_tables(conn, u"ZEL.T9", nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT objectid || ':' || img FROM zel.a9"), "5:2");
    EXPECT_EQ(db.rows("SELECT raster_id FROM zel.zel_ras_19"), "2");
    EXPECT_EQ(db.rows("SELECT rasterband_id FROM zel.zel_bnd_19"), "12");
    EXPECT_EQ(db.rows("SELECT encode(sha256(row(b.*)::text::bytea), 'hex') FROM zel.zel_bnd_19 b"),
              kept_band);
    EXPECT_EQ(db.rows("SELECT rasterband_id || ':' || row_nbr || ':' || col_nbr || ':' || "
                      "encode(block_data, 'hex') FROM zel.zel_blk_19 ORDER BY 1"),
              "12:0:0:00ff10ef 12:1:1:01020304");
}

TEST(Db2StateTreeRepair, DeadAddsRowsTakeTheirDocumentsWithThem) {
    DB2_NEED_PG();
    RepairDb& db = RepairDb::get();
    ASSERT_TRUE(db.ok) << db.why;
    RepairOpen open(db);
    ASSERT_EQ(open.rc, 0) << open.text();
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(db.exec("DELETE FROM zel.zel_xml_columns; DELETE FROM zel.column_registry; "
                        "ALTER TABLE zel.t9 OWNER TO zel; ALTER TABLE zel.a9 OWNER TO zel;"));
    // The table's registration as the server hands it to the layer.
    ZE_REGINFO reg;
    std::memset(&reg, 0, sizeof reg);
    reg.id = 9;
    ZES_wstrcpy(reg.database, conn->current_database);
    for (WCHAR* c = reg.database; *c; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(reg.owner, u"ZEL");
    ZES_wstrcpy(reg.table, u"T9");
    ZES_wstrcpy(reg.rowid_column, u"OBJECTID");
    reg.flags = 11;
    reg.minimum_id = 1;
    _ZE_XmlColumnInfo col;
    ZES_initialize_xmlcolumn(&col);
    ZES_wstrcpy(col.column_name, u"DOC");
    ASSERT_EQ(DB_xmlcolumn_create(conn, &col, &reg), 0) << open.text();
    const std::string n = std::to_string(col.xmlcolumn_id);
    // The adds rows of state 7 (dead) and 1 (live) hold documents 2 and 5;
    // the base table's row 1 holds document 1.
    ASSERT_TRUE(db.exec("INSERT INTO zel.zel_xml_doc" + n +
                        " (zel_xml_id, xml_doc) VALUES (1, '\\x01'), (2, '\\x02'), (5, "
                        "'\\x05'); UPDATE zel.t9 SET doc = 1 WHERE objectid = 1; UPDATE zel.a9 "
                        "SET doc = CASE objectid WHEN 5 THEN 5 ELSE 2 END; UPDATE "
                        "zel.table_registry SET object_flags = object_flags | 8192 WHERE "
                        "registration_id = 9"));
    ASSERT_EQ(DB_instance_state_tree_repair_tables(conn, u"ZEL.T9", nullptr), 0) << open.text();
    EXPECT_EQ(db.rows("SELECT objectid || ':' || doc FROM zel.a9"), "5:5");
    EXPECT_EQ(db.rows("SELECT zel_xml_id || ':' || encode(xml_doc, 'hex') FROM zel.zel_xml_doc" +
                      n + " ORDER BY 1"),
              "1:01 5:05");
}
