// Multiversioned registered tables on the test cluster: the adds and deletes
// tables as PostgreSQL's catalogue holds them after an enable, the row-id
// column added or renumbered, grants reaching the delta tables of a second
// role, versioned row edits read back from A<n>, D<n> and
// MVTABLES_MODIFIED, the delta-row test, registered-table indexes, and the
// removal of states' rows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "LayerTestEnv.h"
#include "dbcache.h"
#include "dblog_io.h"
#include "dbregistry_io.h"
#include "dbregistry_mv.h"
#include "dbs_registry.h"
#include "dbtable_io.h"
#include "dbtable_io_index.h"
#include "zeldata.h"
#include "zelerror.h"
#include "zelrecdefs.h"
#include "zelschema.h"

using namespace insttest;

namespace {

constexpr int kReg = 5;

// The first column of the first row of PostgreSQL's own query, as the
// cluster's superuser ("" without a row, "NULL" for NULL).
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

// The layer's connection with its generic statement cache freed at the end.
struct MvLayer : CatalogLayer {
    ~MvLayer() { db_cache_free(get()); }
};

// The versioning tables of zel with the states 0 to 3, a DBTUNE table and
// the business table ZEL.PARCELS (a NUMBER(10) code and an index on name),
// its 6 rows numbered as the case wants ("" leaves OBJECTID out).
void parcels(MvLayer& c, const std::string& objectids) {
    startWithout({"TABLE zel.parcels", "TABLE zel.a5", "TABLE zel.d5", "TABLE zel.states",
                  "TABLE zel.mvtables_modified", "TABLE zel.dbtune", "TABLE zel.l5"});
    dbtuneTable(c, {{"DEFAULTS", "B_INDEX_USER", "PCTFREE 0"}});
    ASSERT_EQ(as(c, "CREATE TABLE states (state_id INTEGER NOT NULL, owner NVARCHAR2(32), "
                    "creation_time DATE, closing_time DATE, parent_state_id INTEGER NOT NULL, "
                    "lineage_name INTEGER NOT NULL, CONSTRAINT states_pk PRIMARY KEY "
                    "(state_id))"),
              0);
    ASSERT_EQ(run("INSERT INTO zel.states SELECT g, 'ZEL', NULL, NULL, 0, g FROM "
                  "generate_series(0, 3) g"),
              0);
    ASSERT_EQ(as(c, "CREATE TABLE mvtables_modified (state_id INTEGER NOT NULL, "
                    "registration_id INTEGER NOT NULL)"),
              0);
    std::string create = "CREATE TABLE parcels (";
    if (!objectids.empty())
        create += "objectid NUMBER(10), ";
    create += "name NVARCHAR2(20), code NUMBER(10), area NUMBER(15,4))";
    ASSERT_EQ(as(c, create.c_str()), 0);
    ASSERT_EQ(as(c, "CREATE INDEX parcels_name_ix ON parcels (name)"), 0);
    std::string insert = objectids.empty()
                             ? "INSERT INTO zel.parcels SELECT 'p' || g, g % 3, g * 1.5 FROM "
                               "generate_series(1, 6) g"
                             : "INSERT INTO zel.parcels SELECT (ARRAY[" + objectids +
                                   "])[g], 'p' || g, g % 3, g * 1.5 FROM generate_series(1, 6) g";
    ASSERT_EQ(run(insert.c_str()), 0);
    // The version package's member that flags modified tables, when the
    // template does not serve it.
    if (pg("SELECT COUNT(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
           "WHERE n.nspname = 'version_util' AND p.proname = 'flag_mvtable_modified'") == "0")
        raw("CREATE PROCEDURE version_util.flag_mvtable_modified(registration_id numeric, "
            "state_id numeric) LANGUAGE plpgsql AS $$ BEGIN IF NOT EXISTS (SELECT 1 FROM "
            "mvtables_modified m WHERE m.state_id = flag_mvtable_modified.state_id AND "
            "m.registration_id = flag_mvtable_modified.registration_id) THEN INSERT INTO "
            "mvtables_modified (state_id, registration_id) VALUES "
            "(flag_mvtable_modified.state_id, flag_mvtable_modified.registration_id); END IF; "
            "END $$; GRANT EXECUTE ON PROCEDURE version_util.flag_mvtable_modified TO PUBLIC; "
            "SELECT oracompat.make_package_entries('package_entries', false)");
}

ZE_REGINFO regOf(const ZE_REGINFO& r) {
    ZE_REGINFO reg;
    static_cast<ZE_REGINFO&>(reg) = r;
    return reg;
}

ZE_REGINFO parcelsReg(LONG flags = 0) {
    ZE_REGINFO reg = regOf(registrationOf(kReg, u"PARCELS", u"OBJECTID"));
    std::memcpy(reg.tag, "ReG", 4);
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | flags;
    reg.minimum_id = 1;
    return reg;
}

// "name:type(precision):nullable," of a table's columns.
std::string columnsOf(const char* table) {
    return pg((std::string("SELECT string_agg(column_name || ':' || udt_name || "
                           "COALESCE('(' || numeric_precision || ')', '') || ':' || "
                           "is_nullable, ',' ORDER BY ordinal_position) FROM "
                           "information_schema.columns WHERE table_schema = 'zel' AND "
                           "table_name = '") +
               table + "'"));
}

// "name:kind(columns)" of the table's constraints, by name.
std::string constraintsOf(const char* table) {
    return pg((std::string("SELECT COALESCE(string_agg(c.conname || ':' || c.contype::text || "
                           "CASE WHEN c.confrelid <> 0 THEN '>' || c.confrelid::regclass::text "
                           "ELSE '' END, ',' ORDER BY "
                           "c.conname), '-') FROM pg_constraint c WHERE c.conrelid = 'zel.") +
               table + "'::regclass"));
}

// "name(U):definition columns" of the table's indexes, by name.
std::string indexesOf(const char* table) {
    return pg((std::string("SELECT COALESCE(string_agg(i.relname || CASE WHEN x.indisunique "
                           "THEN '(U)' ELSE '' END || ':' || (SELECT string_agg(a.attname, "
                           "'+' ORDER BY k.n) FROM unnest(x.indkey) WITH ORDINALITY k(attnum, "
                           "n) JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = "
                           "k.attnum), ',' ORDER BY i.relname), '-') FROM pg_index x JOIN "
                           "pg_class i ON i.oid = x.indexrelid WHERE x.indrelid = 'zel.") +
               table + "'::regclass"));
}

std::string rowsOf(const char* sql) {
    return pg(sql);
}

// The log files the cluster holds (0 before the first makes their table).
std::string logFileCount() {
    return pg("SELECT CASE WHEN to_regclass('zel.zel_logfiles') IS NULL THEN '0' ELSE "
              "(xpath('/row/c/text()', query_to_xml('SELECT COUNT(*) AS c FROM zel.zel_logfiles', "
              "false, true, '')))[1]::text END");
}

std::string exists(const char* table) {
    return pg((std::string("SELECT COUNT(*) FROM pg_class c JOIN pg_namespace n ON n.oid = "
                           "c.relnamespace WHERE n.nspname = 'zel' AND c.relname = '") +
               table + "'"));
}

// Index definitions in the list form (ascending flags all 1).
struct IndexDefs {
    std::vector<std::vector<std::u16string>> columns;
    std::vector<std::vector<WCHAR*>> pointers;
    std::vector<std::vector<BOOL>> ascending;
    std::vector<ZE_INDEX_DEFW> defs;
    void add(const char16_t* name, std::vector<std::u16string> cols, bool unique) {
        columns.reserve(8);
        pointers.reserve(8);
        ascending.reserve(8);
        columns.push_back(std::move(cols));
        pointers.emplace_back();
        for (auto& s : columns.back())
            pointers.back().push_back(&s[0]);
        ascending.emplace_back(columns.back().size(), 1);
        ZE_INDEX_DEFW d{};
        d.num_columns = static_cast<SHORT>(columns.back().size());
        d.column_name = pointers.back().data();
        ZES_wstrcpy(d.index_name, name);
        d.unique = unique ? 1 : 0;
        d.ascending = ascending.back().data();
        defs.push_back(d);
    }
    ZE_INDEX_DEFW* data() { return defs.data(); }
};

// The archive of ZEL.PARCELS as the server's archive lookup gives it.
int findParcelsArchive(void*, const WCHAR* table, const WCHAR*, _ZE_ArchiveInfo* archive) {
    if (ZES_wstrcasecmp(table, u"ZEL.PARCELS") != 0)
        return -1;
    std::memcpy(archive->tag, "ArC", 4);
    ZES_wstrcpy(archive->archiving_table, u"ZEL.PARCELS");
    ZES_wstrcpy(archive->history_table, u"ZEL.PARCELS_H");
    ZES_wstrcpy(archive->from_date_name, u"FROM_DATE");
    ZES_wstrcpy(archive->to_date_name, u"TO_DATE");
    return 0;
}

} // namespace

TEST(RegistryMv, RowIdColumnIsRenumberedKeptOrAddedAndIndexedUnique) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    struct Case {
        const char* objectids; // "" : the column is missing
        LONG minimum_id;
        const char* expected; // the ids in name order
    } cases[] = {
        {"", 1, "1,2,3,4,5,6"},                             // added
        {"3, 1, 3, 7, 8, 9", 1, "1,2,3,4,5,6"},             // duplicates: renumbered
        {"3, 0, 4, 7, 8, 9", 10, "10,11,12,13,14,15"},      // 0: renumbered from minimum_id
        {"3, NULL, 4, 7, 8, 9", 1, "1,2,3,4,5,6"},          // NULL: renumbered
        {"30, 10, 40, 70, 80, 90", 1, "30,10,40,70,80,90"}, // kept
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.objectids);
        parcels(c, k.objectids);
        ZE_REGINFO reg = parcelsReg();
        reg.minimum_id = k.minimum_id;
        ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
        db_transaction_commit(c.get());
        EXPECT_EQ(rowsOf("SELECT string_agg(objectid::text, ',' ORDER BY name) FROM zel.parcels"),
                  k.expected);
        EXPECT_EQ(indexesOf("parcels"), "parcels_name_ix:name,r5_zel_rowid_uk(U):objectid");
        EXPECT_EQ(rowsOf("SELECT is_nullable FROM information_schema.columns WHERE table_schema "
                         "= 'zel' AND table_name = 'parcels' AND column_name = 'objectid'"),
                  "NO");
    }

    // A unique index of its own is accepted; a plain one is replaced.
    parcels(c, "1, 2, 3, 4, 5, 6");
    ASSERT_EQ(as(c, "CREATE UNIQUE INDEX parcels_own_uk ON parcels (objectid)"), 0);
    ZE_REGINFO reg = parcelsReg();
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    EXPECT_EQ(indexesOf("parcels"), "parcels_name_ix:name,parcels_own_uk(U):objectid");
    parcels(c, "1, 2, 3, 4, 5, 6");
    ASSERT_EQ(as(c, "CREATE INDEX parcels_own_ix ON parcels (objectid)"), 0);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    EXPECT_EQ(indexesOf("parcels"), "parcels_name_ix:name,r5_zel_rowid_uk(U):objectid");

    // A column that cannot hold row ids, and a view.
    ZE_REGINFO by_name = parcelsReg();
    ZES_wstrcpy(by_name.rowid_column, u"NAME");
    EXPECT_EQ(DB_registered_table_add_rowid_column(c.get(), &by_name), DB_REG_ROWID_UNUSABLE);
    ZE_REGINFO area = parcelsReg();
    ZES_wstrcpy(area.rowid_column, u"AREA");
    EXPECT_EQ(DB_registered_table_add_rowid_column(c.get(), &area), DB_REG_ROWID_UNUSABLE);
    startWithout({"VIEW zel.parcels_v"});
    ASSERT_TRUE(raw("CREATE VIEW zel.parcels_v AS SELECT objectid, name FROM zel.parcels; "
                    "ALTER VIEW zel.parcels_v OWNER TO zel"));
    ZE_REGINFO view = regOf(registrationOf(6, u"PARCELS_V", u"OBJECTID"));
    ZES_wstrcpy(view.config_keyword, u"DEFAULTS");
    EXPECT_EQ(DB_registered_table_add_rowid_column(c.get(), &view), 0);
    startWithout({"VIEW zel.parcels_v"});
}

TEST(RegistryMv, EnableMakesTheDeltaTablesWithKeysIndexesAndDisableDropsThem) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    ZE_REGINFO reg = parcelsReg();
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    c->deltas_with_ri = 1;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());

    // The business columns with NUMBER(10) widened and the row id NOT NULL,
    // then the state; D<n>'s three columns.
    EXPECT_EQ(
        columnsOf("parcels"),
        "objectid:numeric(10):NO,name:nvarchar2:YES,code:numeric(10):YES,area:numeric(15):YES");
    EXPECT_EQ(columnsOf("a5"), "objectid:numeric(38):NO,name:nvarchar2:YES,code:numeric(38):YES,"
                               "area:numeric(15):YES,zel_state_id:numeric(38):NO");
    EXPECT_EQ(columnsOf("d5"), "deleted_at:numeric(38):NO,zel_deletes_row_id:numeric(38):NO,"
                               "zel_state_id:numeric(38):NO");
    EXPECT_EQ(constraintsOf("a5"), "a5_pk:p,a5_states_fk:f>zel.states");
    EXPECT_EQ(constraintsOf("d5"), "d5_pk:p,d5_states_fk1:f>zel.states,d5_states_fk2:f>zel.states");
    EXPECT_EQ(indexesOf("a5"), "a5_pk(U):objectid+zel_state_id,a5_stateid_ix1:zel_state_id,"
                               "parcels_name_ix_a:name");
    EXPECT_EQ(indexesOf("d5"), "d5_idx1:zel_deletes_row_id+zel_state_id,d5_pk(U):deleted_at+"
                               "zel_deletes_row_id+zel_state_id");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.a5"), "0");

    // Enabling again finds the tables there; nothing else changes.
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), DB_ERR_TABLE_EXISTS);
    db_transaction_rollback(c.get());
    EXPECT_EQ(exists("a5") + exists("d5"), "11");

    // Disable: the tables and the table's modified marks go.
    ASSERT_EQ(run("INSERT INTO zel.mvtables_modified VALUES (1, 5), (2, 5), (2, 9)"), 0);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(exists("a5") + exists("d5"), "00");
    EXPECT_EQ(rowsOf("SELECT string_agg(registration_id::text, ',') FROM zel.mvtables_modified"),
              "9");

    // Without delta integrity no foreign key reaches STATES.
    c->deltas_with_ri = 0;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    EXPECT_EQ(constraintsOf("a5"), "a5_pk:p");
    EXPECT_EQ(constraintsOf("d5"), "d5_pk:p");
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);

    // A deletes table that cannot be made leaves no adds table.
    ASSERT_EQ(as(c, "CREATE TABLE d5 (x INTEGER)"), 0);
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), DB_ERR_TABLE_EXISTS);
    db_transaction_rollback(c.get());
    EXPECT_EQ(exists("a5"), "0");
    startWithout({"TABLE zel.d5"});

    // Failures before anything is made: no table, no row-id column.
    ZE_REGINFO missing = regOf(registrationOf(8, u"NOWHERE", u"OBJECTID"));
    ZES_wstrcpy(missing.config_keyword, u"DEFAULTS");
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &missing, 1), ZE_TABLE_NOEXIST);
    ZE_REGINFO no_rowid = parcelsReg();
    ZES_wstrcpy(no_rowid.rowid_column, u"NO_SUCH_ID");
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &no_rowid, 1), DB_ERR_COLUMN_NOT_FOUND);
    db_transaction_rollback(c.get());
    EXPECT_EQ(exists("a5") + exists("d5"), "00");
    ZE_REGINFO unknown_keyword = parcelsReg();
    ZES_wstrcpy(unknown_keyword.config_keyword, u"NO_SUCH_KEYWORD");
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &unknown_keyword, 1),
              DB_ERR_KEYWORD_UNKNOWN);
    EXPECT_EQ(exists("a5") + exists("d5"), "00");
}

// Statistics of a business table never analyzed are gathered on the way;
// a table without any index has none of its indexes to gather, which is no
// failure of the enable.
TEST(RegistryMv, ATableWithoutAnyIndexIsMadeMultiversioned) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3");
    ASSERT_EQ(as(c, "DROP INDEX parcels_name_ix"), 0);
    ZE_REGINFO reg = parcelsReg();
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(exists("a5") + exists("d5"), "11");
    EXPECT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(exists("a5") + exists("d5"), "00");
}

TEST(RegistryMv, GrantsReachTheDeltaTablesAndRevokesTakeThemAway) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    raw("REVOKE ALL ON zel.parcels FROM alice");
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    auto privileges = [](const char* table) {
        std::string out;
        for (const char* p : {"SELECT", "INSERT", "UPDATE", "DELETE"})
            out += one((std::string("SELECT CASE WHEN has_table_privilege('alice', 'zel.") + table +
                        "', '" + p + "') THEN '" + p[0] + "' ELSE '-' END")
                           .c_str());
        return out;
    };
    // INSERT brings all four to the delta tables.
    ASSERT_EQ(DB_registered_table_grant_access(c.get(), &reg, DB_GRANT_INSERT, 0, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("parcels"), "SI--");
    EXPECT_EQ(privileges("a5"), "SIUD");
    EXPECT_EQ(privileges("d5"), "SIUD");
    // Revoking UPDATE while INSERT stays leaves the delta tables alone.
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_UPDATE, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("a5"), "SIUD");
    // Revoking INSERT, the last write privilege, takes the writes away.
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_INSERT, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("parcels"), "S---");
    EXPECT_EQ(privileges("a5"), "S---");
    EXPECT_EQ(privileges("d5"), "S---");
    // SELECT alone reaches the delta tables as SELECT.
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_SELECT, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("a5"), "----");
    ASSERT_EQ(DB_registered_table_grant_access(c.get(), &reg, DB_GRANT_SELECT, 0, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("parcels") + privileges("d5"), "S---S---");
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_SELECT, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("parcels") + privileges("d5"), "--------");
    // Row locks: L<n> gets the privileges given.
    ASSERT_EQ(as(c, "CREATE TABLE l5 (objectid INTEGER)"), 0);
    ZE_REGINFO locked = parcelsReg(DB_REG_MULTIVERSION | DB_REG_ROW_LOCKS);
    ASSERT_EQ(DB_registered_table_grant_access(c.get(), &locked, DB_GRANT_SELECT, 0, u"ALICE"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(privileges("l5"), "S---");
    // A user name that is not one is refused before any statement.
    EXPECT_EQ(DB_registered_table_grant_access(c.get(), &reg, DB_GRANT_SELECT, 0,
                                               u"ALICE; DROP TABLE zel.parcels"),
              DB_ERR_NOT_IDENTIFIER);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
}

TEST(RegistryMv, VersionedRowEditsLandInTheDeltaTables) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    c->deltas_with_ri = 1;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    int has = -1;
    ASSERT_EQ(DB_registered_table_has_delta_rows(c.get(), &reg, &has), 0);
    EXPECT_EQ(has, 0);
    // Room for the statements the edits keep in the generic cache.
    c->cache.max_cursors = 50;

    // Delete marks: a base row (state 0) and an adds version; the second
    // and third use the cached statement.
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 3, 0, 2), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 4, 1, 2), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 4, 2, 3), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(deleted_at || '/' || zel_deletes_row_id || '/' || "
                     "zel_state_id, ',' ORDER BY deleted_at, zel_deletes_row_id, zel_state_id) "
                     "FROM zel.d5"),
              "2/3/0,2/4/1,3/4/2");
    ASSERT_EQ(DB_registered_table_has_delta_rows(c.get(), &reg, &has), 0);
    EXPECT_EQ(has, 1);
    // A delete mark of a state that does not exist is refused by the key.
    EXPECT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 5, 0, 77), DB_ERR_DBMS);
    db_transaction_rollback(c.get());

    // Adds versions: the one of the state goes, the others stay.
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES (4, 'p4b', 1, 0, 1), (4, 'p4c', 1, 0, 2), (7, "
                  "'p7', 1, 0, 2)"),
              0);
    ASSERT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 0, 4, 2, -1, nullptr, 0),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(objectid || '/' || zel_state_id, ',' ORDER BY "
                     "objectid, zel_state_id) FROM zel.a5"),
              "4/1,7/2");

    // The modified flag: once per state and table; a null state releases
    // the kept statement (also when nothing was flagged).
    EXPECT_EQ(DB_registered_table_mark_modified(c.get(), &reg, nullptr), 0);
    ZE_STATEINFO state{};
    state.state_id = 2;
    ASSERT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), 0)
        << c->xerr.ext_error << " " << oradrv::toUtf8(dbtest::S(c->xerr.err_msg2));
    ASSERT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), 0);
    state.state_id = 3;
    ASSERT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(state_id || '/' || registration_id, ',' ORDER BY "
                     "state_id) FROM zel.mvtables_modified"),
              "2/5,3/5");
    EXPECT_EQ(DB_registered_table_mark_modified(c.get(), &reg, nullptr), 0);
    EXPECT_EQ(c->cache.fixed[DB_CUR_FLAG_MVTABLE_MODIFIED].in_use, 0);
    // After the release the next flag prepares the block again.
    state.state_id = 1;
    ASSERT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.mvtables_modified"), "3");
    ASSERT_EQ(run("DELETE FROM zel.mvtables_modified WHERE state_id = 1"), 0);

    // Removing state 2: its adds rows, the marks made in it and the marks
    // of its versions go; state 1's stay.
    ASSERT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"2"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(objectid || '/' || zel_state_id, ',') FROM zel.a5"), "4/1");
    EXPECT_EQ(rowsOf("SELECT COALESCE(string_agg(deleted_at || '/' || zel_deletes_row_id || '/' "
                     "|| zel_state_id, ','), '-') FROM zel.d5"),
              "-");
    // A state without rows, a list, again through the cached statements,
    // and with the cache full (the statements made for the call alone).
    ASSERT_EQ(DB_registered_table_remove_state(c.get(), &reg, 3), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 5, 0, 1), 0);
    EXPECT_EQ(c->cache.generic_entries_used, 1);
    EXPECT_GE(c->cache.generic_hits, 2);
    // With the cache full, the statements are made for the call alone.
    db_cache_free(c.get());
    const int32_t saved_max = c->cache.max_cursors;
    c->cache.max_cursors = 0;
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 6, 0, 1), 0);
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES (8, 'p8', 1, 0, 3)"), 0);
    ASSERT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"3, 1"), 0);
    c->cache.max_cursors = saved_max;
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.a5") + rowsOf("SELECT COUNT(*) FROM zel.d5"), "00");
    EXPECT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"1,x"), ZE_INVALID_PARAM_VALUE);
    EXPECT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u""), ZE_INVALID_PARAM_VALUE);

    // Truncate empties both delta tables.
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES (8, 'p8', 1, 0, 3)"), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 6, 0, 1), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(DB_registered_table_truncate(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(DB_registered_table_has_delta_rows(c.get(), &reg, &has), 0);
    EXPECT_EQ(has, 0);

    // Delta tables that are missing hold no rows; a data-change statement
    // on a missing table is -37.
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(DB_registered_table_has_delta_rows(c.get(), &reg, &has), 0);
    EXPECT_EQ(has, 0);
    EXPECT_EQ(S_execute_dmlsql(c.get(), u"DELETE FROM zel.a5", DB_EXEC_DEFAULT, u"test"),
              ZE_TABLE_NOEXIST);
    db_transaction_rollback(c.get());
    // Names that are not identifiers never reach a statement.
    ZE_REGINFO bad = parcelsReg(DB_REG_MULTIVERSION);
    ZES_wstrcpy(bad.table, u"PARCELS; DROP TABLE zel.parcels");
    EXPECT_EQ(DB_registered_table_remove_state_list(c.get(), &bad, u"1"), DB_ERR_NOT_IDENTIFIER);
    EXPECT_EQ(DB_registered_table_truncate(c.get(), &bad), DB_ERR_NOT_IDENTIFIER);
    EXPECT_EQ(DB_registered_table_insert_delete_row(c.get(), &bad, 1, 0, 1), DB_ERR_NOT_IDENTIFIER);
    ZE_REGINFO bad_rowid = parcelsReg(DB_REG_MULTIVERSION);
    ZES_wstrcpy(bad_rowid.rowid_column, u"OBJECTID = 1 OR 1");
    EXPECT_EQ(
        DB_registered_table_delete_adds_row(c.get(), nullptr, &bad_rowid, 0, 1, 1, -1, nullptr, 0),
        DB_ERR_NOT_IDENTIFIER);
    EXPECT_EQ(DB_registered_table_add_rowid_column(c.get(), &bad_rowid), DB_ERR_NOT_IDENTIFIER);
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.parcels"), "6");
    ZE_REGINFO single = parcelsReg();
    ASSERT_EQ(DB_registered_table_has_delta_rows(c.get(), &single, &has), 0);
    EXPECT_EQ(has, 0);
}

TEST(RegistryMv, IndexesOfARegisteredTableReachTheAddsTable) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    WCHAR rowid_index[ZE_INDEX_NAME_LEN];
    ASSERT_EQ(S_get_rowid_index_name(c.get(), &reg, rowid_index), 0);
    EXPECT_EQ(dbtest::S(rowid_index), u"R5_ZEL_ROWID_UK");

    const char16_t* const name40 = u"PARCELS_CODE_AND_AREA_INDEX_OF_FORTY_CHR";
    ASSERT_EQ(DB_registered_table_create_index(c.get(), &reg, u"CODE,AREA", 0, 1, name40, nullptr),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(indexesOf("a5"), "a5_pk(U):objectid+zel_state_id,a5_stateid_ix1:zel_state_id,"
                               "parcels_code_and_area_index__a:code+area,"
                               "parcels_name_ix_a:name");
    EXPECT_EQ(indexesOf("parcels"), "parcels_code_and_area_index_of_forty_chr:code+area,"
                                    "parcels_name_ix:name,r5_zel_rowid_uk(U):objectid");
    // Unique: refused without base save; with it unique on the base table only.
    EXPECT_EQ(
        DB_registered_table_create_index(c.get(), &reg, u"AREA", 1, 1, u"PARCELS_AREA_UK", nullptr),
        DB_MV_UNIQUE_REFUSED);
    ZE_REGINFO base_save = parcelsReg(DB_REG_MULTIVERSION | DB_REG_BASE_SAVE);
    ASSERT_EQ(DB_registered_table_create_index(c.get(), &base_save, u"AREA", 1, 1,
                                               u"PARCELS_AREA_UK", u" \t"),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(i.relname || ':' || x.indisunique, ',' ORDER BY "
                     "i.relname) FROM pg_index x JOIN pg_class i ON i.oid = x.indexrelid WHERE "
                     "i.relname LIKE 'parcels_area_uk%'"),
              "parcels_area_uk:true,parcels_area_uk_a:false");
    // An adds index that fails drops the base index again.
    ASSERT_EQ(as(c, "CREATE INDEX parcels_code_ix_a ON a5 (area, name)"), 0);
    EXPECT_EQ(
        DB_registered_table_create_index(c.get(), &reg, u"CODE", 0, 1, u"PARCELS_CODE_IX", nullptr),
        DB_ERR_INDEX_EXISTS);
    db_transaction_rollback(c.get());
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM pg_class WHERE relname = 'parcels_code_ix'"), "0");
    ASSERT_EQ(as(c, "DROP INDEX parcels_code_ix_a"), 0);

    // Drop: both go; an adds index already gone is no failure.
    ASSERT_EQ(DB_registered_table_drop_index(c.get(), &reg, name40), 0);
    ASSERT_EQ(as(c, "DROP INDEX parcels_area_uk_a"), 0);
    ASSERT_EQ(DB_registered_table_drop_index(c.get(), &reg, u"PARCELS_AREA_UK"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(indexesOf("a5"), "a5_pk(U):objectid+zel_state_id,a5_stateid_ix1:zel_state_id,"
                               "parcels_name_ix_a:name");
    EXPECT_EQ(DB_registered_table_drop_index(c.get(), &reg, u"PARCELS_AREA_UK"),
              DB_ERR_INDEX_NOT_FOUND);
    db_transaction_rollback(c.get());

    // Several at once; a unique one refused before anything is made.
    IndexDefs defs;
    defs.add(u"PARCELS_C_IX", {u"CODE"}, false);
    defs.add(u"PARCELS_NA_IX", {u"NAME", u"AREA"}, false);
    ASSERT_EQ(DB_registered_table_create_indexes(c.get(), &reg, 2, defs.data(), nullptr), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(indexesOf("a5"), "a5_pk(U):objectid+zel_state_id,a5_stateid_ix1:zel_state_id,"
                               "parcels_c_ix_a:code,parcels_na_ix_a:name+area,"
                               "parcels_name_ix_a:name");
    IndexDefs unique;
    unique.add(u"PARCELS_X_IX", {u"CODE"}, false);
    unique.add(u"PARCELS_Y_UK", {u"AREA"}, true);
    EXPECT_EQ(DB_registered_table_create_indexes(c.get(), &reg, 2, unique.data(), nullptr),
              DB_MV_UNIQUE_REFUSED);
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM pg_class WHERE relname = 'parcels_x_ix'"), "0");

    // Another user, not the owner, is refused.
    CatalogLayer other;
    ASSERT_TRUE(connectUser(other, "alice"));
    EXPECT_EQ(DB_registered_table_create_index(other.get(), &reg, u"CODE", 0, 1, u"PARCELS_CODE_IX",
                                               nullptr),
              DB_ERR_NO_PRIVILEGE);
    EXPECT_EQ(DB_registered_table_drop_index(other.get(), &reg, u"PARCELS_C_IX"),
              DB_ERR_NO_PRIVILEGE);
    EXPECT_EQ(DB_registered_table_create_indexes(other.get(), &reg, 2, defs.data(), nullptr),
              DB_ERR_NO_PRIVILEGE);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
}

TEST(RegistryMv, ShapesOfALayerFollowTheVersionsThatUseThem) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6"); // the versioning tables
    startWithout({"TABLE zel.a7", "TABLE zel.d7"});
    roadsLayer(c);
    dbtuneTable(c, {{"DEFAULTS", "B_INDEX_USER", "PCTFREE 0"}});
    ASSERT_EQ(featuresOfLayer1(5), 0);
    // The feature ids of removed versions go through a temporary log file.
    c->zel_id = 0;
    ASSERT_EQ(DB_log_init(c.get()), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('main', 1), ('side', 2), ('none', NULL)"), 0);
    ZE_REGINFO reg = regOf(registrationOf(7, u"ROADS", u"OBJECTID"));
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_HAS_LAYER;
    reg.minimum_id = 1;
    // The shape column cannot be the row id; OBJECTID is added and filled.
    ZE_REGINFO by_shape = reg;
    ZES_wstrcpy(by_shape.rowid_column, u"SHAPE");
    EXPECT_EQ(DB_registered_table_add_rowid_column(c.get(), &by_shape), DB_REG_ROWID_UNUSABLE);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0)
        << c->xerr.ext_error << " " << oradrv::toUtf8(dbtest::S(c->xerr.err_msg1)) << " "
        << oradrv::toUtf8(dbtest::S(c->xerr.err_msg2));
    reg.flags |= DB_REG_MULTIVERSION;
    c->deltas_with_ri = 1;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(objectid || '/' || name, ',' ORDER BY objectid) FROM "
                     "zel.roads"),
              "1/main,2/side,3/none");
    EXPECT_EQ(columnsOf("a7"), "name:nvarchar2:YES,shape:numeric(38):YES,objectid:numeric(38):NO,"
                               "zel_state_id:numeric(38):NO");

    // A layer's grants reach its side tables and the delta tables.
    raw("REVOKE ALL ON zel.roads, zel.f1, zel.s1 FROM alice");
    ASSERT_EQ(DB_registered_table_grant_access(c.get(), &reg, DB_GRANT_SELECT | DB_GRANT_UPDATE, 0,
                                               u"ALICE"),
              0);
    db_transaction_commit(c.get());
    const char* const kAsAlice =
        "SELECT string_agg(t || ':' || has_table_privilege('alice', 'zel.' || t, 'SELECT') || "
        "'/' || has_table_privilege('alice', 'zel.' || t, 'UPDATE') || '/' || "
        "has_table_privilege('alice', 'zel.' || t, 'INSERT'), ',' ORDER BY t) FROM "
        "unnest(ARRAY['roads', 'f1', 'a7', 'd7']) t";
    EXPECT_EQ(rowsOf(kAsAlice),
              "a7:true/true/true,d7:true/true/true,f1:true/true/true,roads:true/true/false");
    ASSERT_EQ(DB_registered_table_revoke_access(c.get(), &reg, DB_GRANT_SELECT | DB_GRANT_UPDATE,
                                                u"ALICE"),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf(kAsAlice), "a7:false/false/false,d7:false/false/false,f1:false/false/false,"
                                "roads:false/false/false");

    // Versions of state 2 that use shape 2 (also the base row's) and
    // shape 3 and 4 (theirs alone); state 3 uses shape 5.
    ASSERT_EQ(run("INSERT INTO zel.a7 VALUES ('side2', 2, 2, 2), ('main2', 3, 1, 2), ('new', 4, "
                  "9, 2), ('new3', 5, 10, 3)"),
              0);
    ASSERT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 1, 2, 2, 2, nullptr, 0),
              0);
    ASSERT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 1, 1, 2, 3, nullptr, 0),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2,4,5 S=1,2,4,5");
    // A version whose shape another version still uses keeps it.
    ASSERT_EQ(run("INSERT INTO zel.a7 VALUES ('new2', 4, 9, 3)"), 0);
    ASSERT_EQ(DB_registered_table_delete_adds_row(c.get(), nullptr, &reg, 1, 9, 2, 4, nullptr, 0),
              0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2,4,5 S=1,2,4,5");
    EXPECT_EQ(rowsOf("SELECT string_agg(name, ',' ORDER BY name) FROM zel.a7"), "new2,new3");

    // Removing state 3 takes the shapes only its versions used.
    // Other tests of the cluster may keep log files of their own.
    const std::string logFiles = logFileCount();
    ASSERT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"3"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2 S=1,2");

    // Disable: the layer's delete-cascade trigger is back on the table.
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(exists("a7") + exists("d7"), "00");
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM pg_trigger t WHERE t.tgrelid = 'zel.roads'::regclass "
                     "AND NOT t.tgisinternal"),
              "1");
    EXPECT_EQ(logFileCount(), logFiles);

    // A row log file of ids, and the feature ids of a state's versions.
    _ZE_LogFile rows;
    const LONG ids[] = {3, 1, 2};
    ASSERT_EQ(S_create_row_logfile(c.get(), &reg, ids, 3, &rows), 0);
    LONG count = 0;
    ASSERT_EQ(DB_log_count(c.get(), &rows, &count), 0);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(DB_log_delete(c.get(), rows.logfile_name), 0);
    reg.flags |= DB_REG_MULTIVERSION;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    ASSERT_EQ(run("INSERT INTO zel.a7 VALUES ('a', 1, 1, 2), ('b', 2, 2, 2), ('c', NULL, 3, 2), "
                  "('d', 2, 4, 3)"),
              0);
    _ZE_LogFile features;
    LONG handle = 0;
    ASSERT_EQ(db_open_delete_features_logfile(c.get(), &reg, u"ZEL.A7", &features, &handle), 0);
    ASSERT_EQ(S_add_shape_ids_to_delete_feature_logfile(c.get(), &features, handle, nullptr, u"2",
                                                        nullptr, 0),
              0);
    ASSERT_EQ(DB_log_count(c.get(), &features, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(
        S_add_shape_ids_to_delete_feature_logfile(c.get(), &features, 0, nullptr, u"2", nullptr, 0),
        -45);
    ASSERT_EQ(DB_log_close(c.get(), handle), 0);
    ASSERT_EQ(DB_log_delete(c.get(), features.logfile_name), 0);
    // The states of a state selection, its values bound: a stretch of
    // states (3 to 3: the version of feature 2) or the states up to one (2:
    // features 1 and 2).
    const struct {
        const char16_t* sql;
        int64_t low, high;
        int ranged;
        LONG ids;
    } selections[] = {
        {u"SELECT x FROM (SELECT 2 x FROM dual UNION ALL SELECT 3 FROM dual) s WHERE x BETWEEN "
         u":low_id3 AND :high_id3 AND :lineage_name3 > 0",
         3, 3, 1, 1},
        {u"SELECT x FROM (SELECT 2 x FROM dual UNION ALL SELECT 3 FROM dual) s WHERE x <= "
         u":state_id3 AND :lineage_name3 > 0",
         0, 2, 0, 2},
    };
    for (const auto& k : selections) {
        SCOPED_TRACE(k.ranged);
        std::u16string text(k.sql);
        _DB_ListSubquery select{'3', text.data(), k.low, k.high, 7, 1};
        ASSERT_EQ(db_open_delete_features_logfile(c.get(), &reg, u"ZEL.A7", &features, &handle), 0);
        EXPECT_EQ(S_add_shape_ids_to_delete_feature_logfile(c.get(), &features, handle, nullptr,
                                                            nullptr, &select, k.ranged),
                  0);
        ASSERT_EQ(DB_log_count(c.get(), &features, &count), 0);
        EXPECT_EQ(count, k.ids);
        ASSERT_EQ(DB_log_close(c.get(), handle), 0);
        ASSERT_EQ(DB_log_delete(c.get(), features.logfile_name), 0);
    }
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    DB_log_end(c.get());
    db_free_layers_cache(c.get());
}

TEST(RegistryMv, TruncatingAnArchivedTableClosesItsOpenHistoryRows) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    startWithout({"TABLE zel.parcels_h"});
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION | DB_REG_ARCHIVING);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    ASSERT_EQ(as(c, "CREATE TABLE parcels_h (objectid INTEGER, from_date DATE, to_date DATE)"), 0);
    ASSERT_EQ(run("INSERT INTO zel.parcels_h VALUES (1, DATE '2020-01-01', DATE '2021-01-01'), "
                  "(1, DATE '2021-01-01', TIMESTAMP '9999-12-31 23:59:59'), (2, DATE "
                  "'2020-01-01', TIMESTAMP '9999-12-31 23:59:59')"),
              0);
    ASSERT_EQ(run("INSERT INTO zel.a5 VALUES (7, 'p7', 1, 0, 1)"), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 1, 0, 1), 0);
    db_transaction_commit(c.get());
    // Without the server's archive lookup the history cannot be found.
    EXPECT_EQ(DB_registered_table_truncate(c.get(), &reg), ZE_FAILURE);
    db_transaction_rollback(c.get());
    c->server_link.CB_archive_find = reinterpret_cast<DB_ServerCallback>(&findParcelsArchive);
    ASSERT_EQ(DB_registered_table_truncate(c.get(), &reg), 0);
    db_transaction_commit(c.get());
    c->server_link.CB_archive_find = nullptr;
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.a5") + rowsOf("SELECT COUNT(*) FROM zel.d5"), "00");
    // Both open rows closed at one time, now; the closed row kept.
    EXPECT_EQ(rowsOf("SELECT string_agg(objectid || ':' || (to_date > now() - interval '1 "
                     "hour' AND to_date < now() + interval '1 hour'), ',' ORDER BY objectid, "
                     "from_date) FROM zel.parcels_h"),
              "1:false,1:true,2:true");
    EXPECT_EQ(rowsOf("SELECT COUNT(DISTINCT to_date) FROM zel.parcels_h WHERE to_date > DATE "
                     "'2022-01-01'"),
              "1");
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    startWithout({"TABLE zel.parcels_h"});
}

TEST(RegistryMv, AFailingFlagProcedureGivesItsCodeAndText) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel"));
    parcels(c, "1, 2, 3, 4, 5, 6");
    const std::string saved =
        pg("SELECT pg_get_functiondef('version_util.flag_mvtable_modified'::regproc)");
    ASSERT_EQ(saved.rfind("CREATE OR REPLACE PROCEDURE", 0), 0u) << saved;
    struct Case {
        const char* body;
        int rc;
        int dbms;
    } cases[] = {
        {"RAISE EXCEPTION 'state is closed' USING ERRCODE = 'Z0015'", -15, 0},
        {"INSERT INTO mvtables_modified (state_id, registration_id) VALUES (NULL, NULL)", -51,
         -1400},
    };
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION);
    ZE_STATEINFO state{};
    state.state_id = 2;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        ASSERT_TRUE(raw(std::string("CREATE OR REPLACE PROCEDURE "
                                    "version_util.flag_mvtable_modified(registration_id numeric, "
                                    "state_id numeric) LANGUAGE plpgsql AS $$ BEGIN ") +
                        k.body + "; END $$"));
        EXPECT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), k.rc);
        EXPECT_EQ(c->xerr.ext_error, k.dbms);
        EXPECT_EQ(dbtest::S(c->xerr.err_msg1),
                  u"Error executing stored procedure zel.version_util.flag_mvtable_modified");
        EXPECT_NE(dbtest::S(c->xerr.err_msg2), u"");
        db_transaction_rollback(c.get());
    }
    ASSERT_TRUE(raw(saved));
    EXPECT_EQ(DB_registered_table_mark_modified(c.get(), &reg, &state), 0);
    db_transaction_rollback(c.get());
}

TEST(RegistryMv, ADeleteMarkWhoseCachedStatementFailsToPrepareIsRefusedAndTheNextOneLands) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel", {{oradrv::FaultKind::Prepare, 1, 1017, "(:d1,:d2,:d3)"}}));
    parcels(c, "1, 2, 3, 4, 5, 6");
    ZE_REGINFO reg = parcelsReg(DB_REG_MULTIVERSION);
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    c->cache.max_cursors = 50;
    // The cached statement's first preparation fails: the entry and its
    // bind area go once, and the next call prepares it again.
    EXPECT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 3, 0, 2), DB_ERR_DBMS);
    db_transaction_rollback(c.get());
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 4, 0, 2), 0);
    ASSERT_EQ(DB_registered_table_insert_delete_row(c.get(), &reg, 5, 1, 3), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT string_agg(deleted_at || '/' || zel_deletes_row_id || '/' || "
                     "zel_state_id, ',' ORDER BY deleted_at, zel_deletes_row_id) FROM zel.d5"),
              "2/4/0,3/5/1");
}

TEST(RegistryMv, AStateRemovalWhosePassFailsLeavesNoLogFileBehind) {
    ORA_NEED_PG();
    MvLayer c;
    ASSERT_TRUE(connectUser(c, "zel", {{oradrv::FaultKind::Execute, 1, 1017, "OR DELETED_AT IN"}}));
    parcels(c, "1, 2, 3, 4, 5, 6");
    startWithout({"TABLE zel.a7", "TABLE zel.d7"});
    roadsLayer(c);
    dbtuneTable(c, {{"DEFAULTS", "B_INDEX_USER", "PCTFREE 0"}});
    ASSERT_EQ(featuresOfLayer1(5), 0);
    c->zel_id = 0;
    ASSERT_EQ(DB_log_init(c.get()), 0);
    ASSERT_EQ(run("INSERT INTO zel.roads VALUES ('main', 1), ('side', 2)"), 0);
    ZE_REGINFO reg = regOf(registrationOf(7, u"ROADS", u"OBJECTID"));
    ZES_wstrcpy(reg.config_keyword, u"DEFAULTS");
    reg.flags = DB_REG_HAS_ROWID | DB_REG_ROWID_BY_ENGINE | DB_REG_HAS_LAYER;
    reg.minimum_id = 1;
    ASSERT_EQ(DB_registered_table_add_rowid_column(c.get(), &reg), 0);
    reg.flags |= DB_REG_MULTIVERSION;
    c->deltas_with_ri = 1;
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 1), 0);
    db_transaction_commit(c.get());
    ASSERT_EQ(run("INSERT INTO zel.a7 VALUES ('new3', 5, 10, 3)"), 0);

    // The deletes pass fails after the adds pass: the failure comes back,
    // the shape only the removed version used goes with it, and the log of
    // the feature ids opened for the removal is closed and gone.
    // Other tests of the cluster may keep log files of their own.
    const std::string logFiles = logFileCount();
    EXPECT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"3"), DB_ERR_DBMS);
    EXPECT_EQ(c->xerr.ext_error, 1017);
    db_transaction_commit(c.get());
    EXPECT_EQ(rowsOf("SELECT COUNT(*) FROM zel.a7"), "0");
    EXPECT_EQ(featureIdsOfLayer1(), "F=1,2,3,4 S=1,2,3,4");
    EXPECT_EQ(logFileCount(), logFiles);
    // Run again, the removal passes.
    ASSERT_EQ(DB_registered_table_remove_state_list(c.get(), &reg, u"3"), 0);
    db_transaction_commit(c.get());
    EXPECT_EQ(logFileCount(), logFiles);
    ASSERT_EQ(DB_registered_table_multiversion(c.get(), &reg, 0), 0);
    db_transaction_commit(c.get());
    DB_log_end(c.get());
    db_free_layers_cache(c.get());
}
