// Multiversioned registered tables on the registry tests' database: the
// adds and deletes tables made and dropped, checked against PostgreSQL's
// catalogue; a version folded into the business table, checked against a
// plain visibility model of the same edits; the indexes of registered
// tables on their adds tables; the upgrade of old delta-table indexes and
// of old log-file tables. Each test uses registration ids of its own.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbregistry_io_mv.h"
#include "dbregistry_sp.h"
#include "zel_schema.h"
#include "zeldata.h"
#include "zeldb_versioning.h"
#include "zelrecdefs.h"
#include "zelwstr.h"

#include "Db2OwnDb.h"
#include "RegistryTestDb.h"

using db2test::narrow;
using db2test::w;

namespace {

ZE_REGINFO mvReg(_DB_ConnectionRecord* conn, int32_t id, int32_t flags, const char* keyword = "") {
    ZE_REGINFO r;
    std::memset(&r, 0, sizeof r);
    r.id = id;
    ZES_wstrcpy(r.database, conn->current_database);
    for (WCHAR* c = r.database; *c; ++c)
        *c = static_cast<WCHAR>(std::toupper(*c));
    ZES_wstrcpy(r.owner, u"ZEL");
    ZES_wstrcpy(r.table, w("MVT" + std::to_string(id)).c_str());
    ZES_wstrcpy(r.rowid_column, u"OBJECTID");
    ZES_wstrcpy(r.config_keyword, w(keyword).c_str());
    r.flags = flags;
    r.minimum_id = 1;
    return r;
}

// A business table mvt<id> of three rows with a default, a check, a plain
// index, its row-id index and a grant to PUBLIC; no side tables.
bool makeBusiness(regtest::RegDb& db, int id) {
    const std::string t = "zel.mvt" + std::to_string(id), n = std::to_string(id);
    return db.exec("DROP TABLE IF EXISTS " + t + ", zel.a" + n + ", zel.d" + n + "; CREATE TABLE " +
                   t +
                   " (objectid integer NOT NULL, name varchar(20) DEFAULT 'x', amount "
                   "numeric(8,2) CHECK (amount >= 0)); CREATE UNIQUE INDEX r" +
                   n + "_rk1 ON " + t + " (objectid); CREATE INDEX mvt" + n + "_name ON " + t +
                   " (name); INSERT INTO " + t +
                   " VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3); GRANT SELECT ON " + t +
                   " TO PUBLIC; ALTER TABLE " + t + " OWNER TO zel");
}

std::string columnsOf(regtest::RegDb& db, const std::string& table) {
    return db.rows("SELECT column_name || ':' || data_type || ':' || is_nullable || ':' || "
                   "coalesce(column_default, '') FROM information_schema.columns WHERE "
                   "table_schema = 'zel' AND table_name = '" +
                   table + "' ORDER BY ordinal_position");
}

// name:unique:columns of each index of the table.
std::string indexesOf(regtest::RegDb& db, const std::string& table) {
    return db.rows(
        "SELECT c.relname || ':' || i.indisunique || ':' || (SELECT string_agg(a.attname, "
        "',' ORDER BY k.n) FROM unnest(i.indkey) WITH ORDINALITY k(att, n) JOIN "
        "pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.att) FROM "
        "pg_index i JOIN pg_class c ON c.oid = i.indexrelid WHERE i.indrelid = "
        "to_regclass('zel." +
        table + "') ORDER BY 1");
}

std::string exists(regtest::RegDb& db, const std::string& table) {
    return db.rows("SELECT to_regclass('zel." + table + "') IS NOT NULL");
}

std::string text(const regtest::RegOpen& open) {
    return open.text();
}

TEST(Db2MvTables, VersioningOnMakesTheSideTablesAndOffDropsThem) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 701));
    ZE_REGINFO reg = mvReg(conn, 701, 0xB);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);

    // The adds table: the business columns with their default, the state
    // column; its two unique indexes and the plain copy of the business
    // index, not the row-id index; the check constraint and the grant.
    EXPECT_EQ(columnsOf(db, "a701"),
              "objectid:integer:NO: name:character varying:YES:'x'::character varying "
              "amount:numeric:YES: zel_state_id:bigint:NO:");
    EXPECT_EQ(indexesOf(db, "a701"),
              "a701_rx2:true:zel_state_id,objectid a701_rx3:true:objectid,zel_state_id "
              "mvt701_name_a:false:name");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_constraint WHERE conrelid = 'zel.a701'::regclass "
                      "AND contype = 'c'"),
              "1");
    // The deletes table and its three unique indexes.
    EXPECT_EQ(columnsOf(db, "d701"), "zel_state_id:bigint:NO: zel_deletes_row_id:integer:NO: "
                                     "deleted_at:bigint:NO:");
    EXPECT_EQ(indexesOf(db, "d701"), "d701_ix3:true:zel_state_id,zel_deletes_row_id,deleted_at "
                                     "d701_ix4:true:deleted_at,zel_state_id,zel_deletes_row_id "
                                     "d701_ix5:true:zel_deletes_row_id,deleted_at,zel_state_id");
    for (const char* t : {"a701", "d701"})
        EXPECT_EQ(
            db.rows(std::string("SELECT has_table_privilege('public', 'zel.") + t + "', 'SELECT')"),
            "t")
            << t;
    // The business rows stay where they are; the side tables are empty.
    EXPECT_EQ(db.rows("SELECT (SELECT count(*) FROM zel.mvt701) || '|' || (SELECT count(*) FROM "
                      "zel.a701) || '|' || (SELECT count(*) FROM zel.d701)"),
              "3|0|0");

    // On again: the adds table exists, nothing is made.
    ASSERT_TRUE(db.exec("DROP TABLE zel.d701"));
    EXPECT_NE(DB_registered_table_multiversion(conn, &reg, 1), 0);
    EXPECT_EQ(exists(db, "d701"), "f");
    EXPECT_EQ(exists(db, "a701"), "t");

    // Off: the side tables and the table's modified marks go; a second off
    // over missing tables and marks succeeds.
    ASSERT_TRUE(db.exec("INSERT INTO zel.mvtables_modified (state_id, registration_id) VALUES "
                        "(0, 701), (0, 702)"));
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(exists(db, "a701") + exists(db, "d701"), "ff");
    EXPECT_EQ(db.rows("SELECT registration_id FROM zel.mvtables_modified WHERE registration_id "
                      "IN (701, 702)"),
              "702");
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
    EXPECT_EQ(db.rows("SELECT count(*) FROM zel.mvt701"), "3");
}

// A multiversioned registration's side tables are its adds and deletes
// tables; a truncation empties both; a column added goes to the adds table
// too, one the adds table has already is refused, and no column is dropped.
TEST(Db2MvTables, SideTablesColumnsAndTruncationFollowTheRegistration) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 740));
    ZE_REGINFO reg = mvReg(conn, 740, 0xB);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);

    const struct {
        const char* what;
        int32_t flags;
        std::set<std::string> names;
    } lists[] = {{"multiversioned", 0xB, {"A740", "D740"}}, {"plain", 0x3, {}}};
    for (const auto& l : lists) {
        ZE_REGINFO r = mvReg(conn, 740, l.flags);
        WCHAR** names = nullptr;
        LONG n = -1;
        ASSERT_EQ(DB_registration_get_dependent_tables(conn, &r, u"MVT740", &names, &n), 0)
            << l.what;
        std::set<std::string> got;
        for (LONG i = 0; i < n; ++i) {
            std::string name = narrow(names[i]);
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            got.insert(name);
        }
        DB_registration_free_dependent_tables(names, n);
        EXPECT_EQ(got, l.names) << l.what;
    }

    ASSERT_TRUE(db.exec("INSERT INTO zel.a740 VALUES (9, 'n', 1, 5); INSERT INTO zel.d740 "
                        "VALUES (5, 2, 6)"));
    ASSERT_EQ(DB_registered_table_truncate(conn, &reg), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(db.rows("SELECT (SELECT count(*) FROM zel.mvt740) || '|' || (SELECT count(*) FROM "
                      "zel.a740) || '|' || (SELECT count(*) FROM zel.d740)"),
              "3|0|0");

    ZE_COLUMN_DEFW note;
    std::memset(&note, 0, sizeof note);
    ZES_wstrcpy(note.column_name, u"NOTE");
    note.zel_type = ZE_STRING_TYPE;
    note.size = 10;
    note.nulls_allowed = 1;
    ASSERT_EQ(DB_registered_table_add_column(conn, &reg, &note), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    for (const char* t : {"mvt740", "a740"})
        EXPECT_NE(columnsOf(db, t).find("note:character varying:YES:"), std::string::npos) << t;
    // DB2 drops no column (-1008): both tables keep it.
    EXPECT_EQ(DB_registered_table_drop_column(conn, &reg, u"NOTE"), -1008);
    db_transaction_commit(conn);
    for (const char* t : {"mvt740", "a740"})
        EXPECT_NE(columnsOf(db, t).find("note:"), std::string::npos) << t;

    // A column the adds table has already is refused.
    ASSERT_TRUE(db.exec("ALTER TABLE zel.a740 ADD COLUMN extra integer"));
    ZE_COLUMN_DEFW extra = note;
    ZES_wstrcpy(extra.column_name, u"EXTRA");
    extra.zel_type = ZE_INT32_TYPE;
    EXPECT_NE(DB_registered_table_add_column(conn, &reg, &extra), 0);
    db_transaction_commit(conn);
    DB_registered_table_multiversion(conn, &reg, 0);
    db_transaction_commit(conn);
    // The program's other tests expect no registration of this table.
    ASSERT_TRUE(db.exec("DELETE FROM zel.column_registry WHERE table_name = 'MVT740'; DELETE FROM "
                        "zel.table_registry WHERE registration_id = 740 OR table_name = "
                        "'MVT740'; DROP TABLE IF EXISTS zel.mvt740, zel.a740, zel.d740"));
}

TEST(Db2MvTables, FailuresLeaveNoSideTableAndOtherRoadsAreRefused) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 711));
    ASSERT_TRUE(db.exec("DELETE FROM zel.dbtune WHERE keyword = 'MVBAD'; INSERT INTO zel.dbtune "
                        "VALUES ('MVBAD', 'D_INDEX_STATE_ROWID', 'NO SUCH CLAUSE')"));
    // A deletes index that cannot be made takes both side tables with it;
    // the extended error is the index's.
    ZE_REGINFO bad = mvReg(conn, 711, 0xB, "MVBAD");
    const int rc = DB_registered_table_multiversion(conn, &bad, 1);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(conn->xerr.ext_error, -104);
    EXPECT_EQ(exists(db, "a711") + exists(db, "d711"), "ff");
    // A keyword without rows: -87 before any table exists.
    ZE_REGINFO none = mvReg(conn, 711, 0xB, "MVNONE");
    EXPECT_EQ(DB_registered_table_multiversion(conn, &none, 1), -87);
    EXPECT_EQ(exists(db, "a711") + exists(db, "d711"), "ff");
    // A unique business index of a table not saved to the base.
    ASSERT_TRUE(db.exec("CREATE UNIQUE INDEX mvt711_u ON zel.mvt711 (name)"));
    ZE_REGINFO plain = mvReg(conn, 711, 0xB);
    EXPECT_EQ(DB_registered_table_multiversion(conn, &plain, 1), DB_MV_UNIQUE_REFUSED);
    EXPECT_EQ(exists(db, "a711") + exists(db, "d711"), "ff");
    // Saved to the base, it is copied (as a plain index).
    ZE_REGINFO saved = mvReg(conn, 711, 0x1000B);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &saved, 1), 0) << text(open);
    EXPECT_EQ(indexesOf(db, "a711").find("mvt711_u_a:false:name") != std::string::npos, true)
        << indexesOf(db, "a711");
    EXPECT_EQ(DB_registered_table_multiversion(conn, &saved, 0), 0) << text(open);

    // A table flagged with a raster column that has none: the look-up's
    // answer, and the side tables made for it go again. The multiversion
    // view needs a multiversioned table; without its adds table the
    // describe's answer, and no view.
    ZE_REGINFO rasters = mvReg(conn, 711, 0xB | 0x40);
    EXPECT_EQ(DB_registered_table_multiversion(conn, &rasters, 1), -195); // no raster column
    EXPECT_EQ(exists(db, "a711") + exists(db, "d711"), "ff");
    ZE_REGINFO single = mvReg(conn, 711, 0x3);
    EXPECT_EQ(DB_registered_table_create_imv_view(conn, &single), -178);
    EXPECT_EQ(DB_registered_table_delete_imv_view(conn, &single), -178);
    ZES_wstrcpy(plain.view_name, u"MVT711_V");
    EXPECT_EQ(DB_registered_table_create_imv_view(conn, &plain), -37);
    EXPECT_EQ(exists(db, "a711") + exists(db, "d711"), "ff");
    EXPECT_EQ(db.rows("SELECT count(*) FROM pg_views WHERE viewname = 'mvt711_v'"), "0");
}

TEST(Db2MvTables, AHistoryTableTakesTheBusinessShapeWithTwoDates) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 751));
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.h751"));
    // A table marked for XML columns takes the same history (it has no XML
    // id index to leave out here).
    for (int32_t flags : {0x40003, 0x40003 | DB_MV_REG_XML}) {
        SCOPED_TRACE(flags);
        ZE_REGINFO reg = mvReg(conn, 751, flags);
        ASSERT_EQ(db_create_adds_or_history_table(conn, &reg, DB_MV_KIND_HISTORY, u"ZEL.H751",
                                                  u"GDB_FROM_DATE", u"GDB_TO_DATE"),
                  0)
            << text(open);
        ASSERT_EQ(db_transaction_commit(conn), 0);
        EXPECT_EQ(columnsOf(db, "h751"),
                  "objectid:integer:NO: name:character varying:YES:'x'::character varying "
                  "amount:numeric:YES: gdb_from_date:timestamp without time zone:NO: "
                  "gdb_to_date:timestamp without time zone:NO:");
        EXPECT_EQ(indexesOf(db, "h751"), "mvt751_name_h:false:name");
        EXPECT_EQ(db.rows("SELECT has_table_privilege('public', 'zel.h751', 'SELECT')"), "t");
        ASSERT_TRUE(db.exec("DROP TABLE zel.h751"));
    }
}

TEST(Db2MvTables, DroppingTheMultiversionViewAttemptsEveryDrop) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 771));
    ZE_REGINFO reg = mvReg(conn, 771, 0xB);
    ZES_wstrcpy(reg.view_name, u"MVT771_V");
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    // The view with one of its triggers; the other two are missing.
    ASSERT_TRUE(db.exec(
        "CREATE VIEW zel.mvt771_v AS SELECT * FROM zel.mvt771; ALTER VIEW zel.mvt771_v OWNER TO "
        "zel; CREATE FUNCTION zel.v771_del() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RETURN "
        "OLD; END $$; CREATE TRIGGER v771_delete INSTEAD OF DELETE ON zel.mvt771_v FOR EACH ROW "
        "EXECUTE FUNCTION zel.v771_del()"));
    // Every drop runs: the view and its trigger are gone; the result is the
    // last drop's.
    // (here the missing trigger: -37).
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), -37);
    EXPECT_EQ(db.rows("SELECT (to_regclass('zel.mvt771_v') IS NULL) || '|' || (SELECT count(*) "
                      "FROM pg_trigger WHERE tgname = 'v771_delete')"),
              "true|0");
    EXPECT_EQ(exists(db, "a771") + exists(db, "d771"), "ff");
    ASSERT_TRUE(db.exec("DROP FUNCTION zel.v771_del()"));
}

// The view is made with its three triggers; a trigger that cannot be made
// takes the view and the triggers made before it away (its error kept), and
// the next creation makes them all. Deleting the view leaves nothing of it.
TEST(Db2MvTables, TheViewIsMadeWithItsTriggersOrNotAtAll) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 781));
    // The views name the connection's application id: its function as the
    // instance set-up registers it.
    if (db.rows("SELECT to_regproc('zel.getappid') IS NULL") == "t") {
        ASSERT_EQ(db_execute_ddlsql(conn,
                                    u"CREATE FUNCTION GetAppId() RETURNS VARCHAR(32) NOT FENCED "
                                    u"DBINFO EXTERNAL NAME 'zelsrvfn!GetAppId' NOT VARIANT NO SQL "
                                    u"PARAMETER STYLE DB2SQL PARAMETER CCSID UNICODE LANGUAGE C NO "
                                    u"EXTERNAL ACTION",
                                    1, 1),
                  0)
            << text(open);
    }
    ZE_REGINFO reg = mvReg(conn, 781, 0xB);
    ZES_wstrcpy(reg.view_name, u"MVT781_V");
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    db_transaction_commit(conn);
    const auto made = [&db] {
        return db.rows(
            "SELECT (to_regclass('zel.mvt781_v') IS NOT NULL) || '|' || (SELECT "
            "coalesce(string_agg(tgname, ',' ORDER BY tgname), '-') FROM pg_trigger WHERE tgname "
            "LIKE 'v781\\_%') || '|' || (SELECT count(*) FROM pg_proc WHERE proname LIKE "
            "'v781\\_%\\_fn')");
    };
    // The delete trigger's function belongs to another role: that trigger
    // cannot be made (-25). The view and the insert trigger go again, and
    // the function in the trigger's name goes as the trigger's own.
    ASSERT_TRUE(db.exec("CREATE FUNCTION zel.v781_delete_fn() RETURNS trigger LANGUAGE plpgsql "
                        "AS $$ BEGIN RETURN OLD; END $$"));
    EXPECT_EQ(DB_registered_table_create_imv_view(conn, &reg), -25);
    EXPECT_NE(conn->xerr.ext_error, 0);
    db_transaction_commit(conn);
    EXPECT_EQ(made(), "false|-|0");
    ASSERT_EQ(DB_registered_table_create_imv_view(conn, &reg), 0) << text(open);
    db_transaction_commit(conn);
    EXPECT_EQ(made(), "true|v781_delete,v781_insert,v781_update|3");
    // The view reads the base rows as state 0.
    EXPECT_EQ(db.rows("SELECT string_agg(objectid || ':' || name || ':' || zel_state_id, ',' "
                      "ORDER BY objectid) FROM zel.mvt781_v"),
              "1:a:0,2:b:0,3:c:0");
    EXPECT_EQ(DB_registered_table_delete_imv_view(conn, &reg), 0) << text(open);
    db_transaction_commit(conn);
    EXPECT_EQ(made(), "false|-|0");
    reg.view_name[0] = 0;
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
    db_transaction_commit(conn);
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.mvt781"));
}

// The plain visibility model: the rows a version of the lineage sees.
struct Edit {
    int row;
    std::string name;
    int64_t state;
};
struct Delete {
    int64_t state;
    int row;
    int64_t at;
};
std::string visible(const std::map<int, std::string>& base, const std::vector<Edit>& adds,
                    const std::vector<Delete>& deletes, const std::set<int64_t>& lineage) {
    std::set<std::pair<int64_t, int>> hidden;
    std::set<int> base_hidden;
    for (const Delete& d : deletes)
        if (lineage.count(d.at)) {
            hidden.insert({d.state, d.row});
            base_hidden.insert(d.row);
        }
    std::map<int, std::string> rows;
    for (const auto& [row, name] : base)
        if (!base_hidden.count(row))
            rows[row] = name;
    for (const Edit& a : adds)
        if (lineage.count(a.state) && !hidden.count({a.state, a.row}))
            rows[a.row] = a.name;
    std::string out;
    for (const auto& [row, name] : rows)
        out += (out.empty() ? "" : " ") + std::to_string(row) + "|" + name;
    return out;
}

TEST(Db2MvTables, AVersionIsFoldedIntoTheBusinessTable) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 721));
    ZE_REGINFO reg = mvReg(conn, 721, 0xB);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    // Lineage 9721 holds 0, 97211 and 97212; lineage 9722 holds 0 and
    // 97221; lineage 9723 holds 0 alone.
    const std::vector<Edit> adds = {
        {2, "b1", 97211}, {2, "b2", 97212}, {4, "d", 97211}, {5, "e", 97211}, {6, "f", 97221}};
    const std::vector<Delete> deletes = {
        {0, 2, 97211}, {97211, 2, 97212}, {0, 3, 97212}, {97211, 5, 97212}, {0, 1, 97221}};
    std::string sql = "INSERT INTO zel.state_lineages VALUES (9721, 0), (9721, 97211), (9721, "
                      "97212), (9722, 0), (9722, 97221), (9723, 0)";
    for (const Edit& a : adds)
        sql += "; INSERT INTO zel.a721 (objectid, name, amount, zel_state_id) VALUES (" +
               std::to_string(a.row) + ", '" + a.name + "', 1, " + std::to_string(a.state) + ")";
    for (const Delete& d : deletes)
        sql += "; INSERT INTO zel.d721 VALUES (" + std::to_string(d.state) + ", " +
               std::to_string(d.row) + ", " + std::to_string(d.at) + ")";
    ASSERT_TRUE(db.exec(sql));
    const std::map<int, std::string> base = {{1, "a"}, {2, "b"}, {3, "c"}};
    auto business = [&] {
        return db.rows("SELECT objectid || '|' || name FROM zel.mvt721 ORDER BY objectid");
    };
    // A lineage without edits changes nothing.
    ASSERT_EQ(DB_registered_table_make_single_version(conn, &reg, 0, 9723), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    EXPECT_EQ(business(), visible(base, adds, deletes, {0}));
    // Updated twice, deleted, added, added and deleted: the lineage's view.
    ASSERT_EQ(DB_registered_table_make_single_version(conn, &reg, 97212, 9721), 0) << text(open);
    ASSERT_EQ(db_transaction_commit(conn), 0);
    const std::string expected = visible(base, adds, deletes, {0, 97211, 97212});
    EXPECT_EQ(expected, "1|a 2|b2 4|d");
    EXPECT_EQ(business(), expected);

    // A missing adds table fails after the delete, which the caller's
    // transaction may roll back.
    ASSERT_TRUE(db.exec("DROP TABLE zel.a721"));
    EXPECT_EQ(DB_registered_table_make_single_version(conn, &reg, 97221, 9722), -37);
    ASSERT_EQ(db_transaction_rollback(conn), 0);
    EXPECT_EQ(business(), expected);
    DB_registered_table_multiversion(conn, &reg, 0);
}

TEST(Db2MvTables, IndexesOfARegisteredTableFollowOnItsAddsTable) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 731));
    ZE_REGINFO reg = mvReg(conn, 731, 0xB);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    auto named = [&](const std::string& table, const std::string& prefix) {
        std::string out;
        const std::string all = indexesOf(db, table);
        size_t at = 0;
        while (at < all.size()) {
            size_t end = all.find(' ', at);
            if (end == std::string::npos)
                end = all.size();
            const std::string one = all.substr(at, end - at);
            if (one.compare(0, prefix.size(), prefix) == 0)
                out += (out.empty() ? "" : " ") + one;
            at = end + 1;
        }
        return out;
    };
    EXPECT_EQ(DB_registered_table_create_index(conn, &reg, u"AMOUNT", 1, 1, u"IX731U", u""),
              DB_MV_UNIQUE_REFUSED);
    ASSERT_EQ(DB_registered_table_create_index(conn, &reg, u"AMOUNT", 0, 1, u"IX731", u""), 0)
        << text(open);
    EXPECT_EQ(named("mvt731", "ix731"), "ix731:false:amount");
    EXPECT_EQ(named("a731", "ix731"), "ix731_a:false:amount");
    ZE_REGINFO other = reg;
    ZES_wstrcpy(other.owner, u"SOMEONE");
    EXPECT_EQ(DB_registered_table_create_index(conn, &other, u"AMOUNT", 0, 1, u"IX731B", u""), -25);
    EXPECT_EQ(DB_registered_table_drop_index(conn, &other, u"IX731"), -25);
    // The adds copy already gone does not stop the drop.
    ASSERT_TRUE(db.exec("DROP INDEX zel.ix731_a"));
    ASSERT_EQ(DB_registered_table_drop_index(conn, &reg, u"IX731"), 0) << text(open);
    EXPECT_EQ(named("mvt731", "ix731"), "");

    // Several at once; saved to the base, a unique one is unique on the
    // business table only.
    const char16_t* cols1[] = {u"NAME"};
    const char16_t* cols2[] = {u"AMOUNT", u"NAME"};
    BOOL asc[] = {1, 1};
    ZE_INDEX_DEFW defs[2];
    std::memset(defs, 0, sizeof defs);
    defs[0].num_columns = 1;
    defs[0].column_name = const_cast<WCHAR**>(reinterpret_cast<const WCHAR* const*>(cols1));
    ZES_wstrcpy(defs[0].index_name, u"IX731P");
    defs[0].ascending = asc;
    defs[1].num_columns = 2;
    defs[1].column_name = const_cast<WCHAR**>(reinterpret_cast<const WCHAR* const*>(cols2));
    ZES_wstrcpy(defs[1].index_name, u"IX731Q");
    defs[1].unique = 1;
    defs[1].ascending = asc;
    EXPECT_EQ(DB_registered_table_create_indexes(conn, &reg, 2, defs, u""), DB_MV_UNIQUE_REFUSED);
    EXPECT_EQ(named("mvt731", "ix731"), "");
    ZE_REGINFO saved = reg;
    saved.flags |= DB_MV_REG_BASE_SAVE;
    ASSERT_EQ(DB_registered_table_create_indexes(conn, &saved, 2, defs, u""), 0) << text(open);
    EXPECT_EQ(named("mvt731", "ix731"), "ix731p:false:name ix731q:true:amount,name");
    EXPECT_EQ(named("a731", "ix731"), "ix731p_a:false:name ix731q_a:false:amount,name");
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
}

// The server's archive lookup: every table keeps its history in ZEL.H761.
int historyOf761(void*, const WCHAR*, const WCHAR*, _ZE_ArchiveInfo* archive) {
    ZES_wstrcpy(archive->history_table, u"ZEL.H761");
    return 0;
}

TEST(Db2MvTables, IndexesFollowOnTheHistoryTableOfAnArchivingTable) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 761));
    ASSERT_TRUE(db.exec("DROP TABLE IF EXISTS zel.h761"));
    conn->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(historyOf761);
    ZE_REGINFO reg = mvReg(conn, 761, 0x4000B);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    auto all = [&] {
        return db.rows("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = "
                       "c.relnamespace WHERE n.nspname = 'zel' AND c.relname LIKE 'ix761%' ORDER "
                       "BY 1");
    };
    // Without the history table the call leaves no index behind.
    EXPECT_NE(DB_registered_table_create_index(conn, &reg, u"AMOUNT", 0, 1, u"IX761", u""), 0);
    EXPECT_EQ(all(), "");
    ASSERT_EQ(db_create_adds_or_history_table(conn, &reg, DB_MV_KIND_HISTORY, u"ZEL.H761",
                                              u"GDB_FROM_DATE", u"GDB_TO_DATE"),
              0)
        << text(open);
    ASSERT_EQ(DB_registered_table_create_index(conn, &reg, u"AMOUNT", 0, 1, u"IX761", u""), 0)
        << text(open);
    EXPECT_EQ(all(), "ix761 ix761_a ix761_h");
    EXPECT_EQ(indexesOf(db, "h761").find("ix761_h:false:amount") != std::string::npos, true);
    ASSERT_EQ(DB_registered_table_drop_index(conn, &reg, u"IX761"), 0) << text(open);
    EXPECT_EQ(all(), "");
    ASSERT_EQ(db_transaction_commit(conn), 0);
    conn->server_link.CB_archive_find = nullptr;
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
    ASSERT_TRUE(db.exec("DROP TABLE zel.h761"));
}

TEST(Db2MvTables, TheUpgradeBringsOldDeltaIndexesToTheCurrentForm) {
    REG_OPEN(db, open);
    _DB_ConnectionRecord* conn = open.conn;
    ASSERT_TRUE(makeBusiness(db, 741));
    ZE_REGINFO reg = mvReg(conn, 741, 0xB);
    ASSERT_EQ(DB_sp_registry_def_insert(conn, &reg), 0) << text(open);
    ZE_REGINFO plain = mvReg(conn, 742, 0x3);
    ASSERT_TRUE(makeBusiness(db, 742));
    ASSERT_EQ(DB_sp_registry_def_insert(conn, &plain), 0) << text(open);
    ASSERT_EQ(DB_registered_table_multiversion(conn, &reg, 1), 0) << text(open);
    // The form of an older release.
    ASSERT_TRUE(db.exec("DROP INDEX zel.a741_rx2; DROP INDEX zel.d741_ix4; DROP INDEX "
                        "zel.d741_ix5; CREATE INDEX a741_sx2 ON zel.a741 (zel_state_id); CREATE "
                        "INDEX a741_rx1 ON zel.a741 (objectid); CREATE INDEX d741_ix1 ON "
                        "zel.d741 (deleted_at); CREATE INDEX d741_ix2 ON zel.d741 "
                        "(zel_deletes_row_id)"));
    const std::string current = "a741_rx2:true:zel_state_id,objectid "
                                "a741_rx3:true:objectid,zel_state_id mvt741_name_a:false:name "
                                "d741_ix3:true:zel_state_id,zel_deletes_row_id,deleted_at "
                                "d741_ix4:true:deleted_at,zel_state_id,zel_deletes_row_id "
                                "d741_ix5:true:zel_deletes_row_id,deleted_at,zel_state_id";
    // Upgraded, and upgraded again over the current form.
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(DB_registered_tables_upgrade(conn), 0);
        EXPECT_EQ(indexesOf(db, "a741") + " " + indexesOf(db, "d741"), current) << pass;
        EXPECT_EQ(db_registered_table_index_upgrade(conn, &reg), 0) << text(open);
    }
    EXPECT_EQ(db_registered_table_index_upgrade(conn, &plain), 0);
    EXPECT_EQ(db_registered_table_index_upgrade(conn, nullptr), 0);
    EXPECT_EQ(indexesOf(db, "mvt742"), "mvt742_name:false:name r742_rk1:true:objectid");
    EXPECT_EQ(DB_registered_table_multiversion(conn, &reg, 0), 0) << text(open);
}

TEST(Db2MvTables, LogFileTablesOfOlderLayoutsAreDropped) {
    DB2_NEED_PG();
    db2test::OwnDb db;
    ASSERT_TRUE(db.ok) << db.why;
    // u1: no logfile_data_db; u2: a session pool column; u3: the current
    // layout.
    ASSERT_TRUE(db.exec(
        "CREATE SCHEMA u1 AUTHORIZATION zel; CREATE SCHEMA u2 AUTHORIZATION zel; CREATE SCHEMA u3 "
        "AUTHORIZATION zel; CREATE TABLE u1.zel_logfiles (logfile_name varchar(64)); CREATE TABLE "
        "u1.zel_logfile_data (logfile_data_id integer); CREATE TABLE u2.zel_logfiles "
        "(logfile_data_db varchar(32), session_pool_id integer); CREATE TABLE u3.zel_logfiles "
        "(logfile_data_db varchar(32)); CREATE TABLE u3.zel_logfile_data (logfile_data_id "
        "integer); ALTER TABLE u1.zel_logfiles OWNER TO zel; ALTER TABLE u1.zel_logfile_data "
        "OWNER TO zel; ALTER TABLE u2.zel_logfiles OWNER TO zel; ALTER TABLE u3.zel_logfiles "
        "OWNER TO zel; ALTER TABLE u3.zel_logfile_data OWNER TO zel"));
    db2test::OwnConn conn(db);
    EXPECT_EQ(S_user_logfiles_upgrade(conn.get()), 0) << conn.text();
    EXPECT_EQ(db.rows("SELECT table_schema || '.' || table_name FROM information_schema.tables "
                      "WHERE table_schema IN ('u1', 'u2', 'u3') ORDER BY 1"),
              "u3.zel_logfile_data u3.zel_logfiles");
}

} // namespace
