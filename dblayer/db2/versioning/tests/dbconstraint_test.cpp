// The version constraints on the test cluster: made, checked, disabled and
// enabled again, with the orphan rows that may be removed removed and the
// others reported.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbconstraint.h"
#include "dbinstance.h"
#include "dbsystab.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;

namespace {

// Rebuilds the four version tables before each test with rows that agree with each other, runs the
// constraint calls over a DB2-style connection and judges them by what PostgreSQL then holds.
// `Db2TestDb` makes the tables, plants orphans and reads results, while `conn` carries the calls
// under test. `SetUp` has a fixed order: tables first, then the connection, its database and owner
// names, and last the registry table. A disabled key leaves PostgreSQL's catalogue altogether, so
// `keys()` and `exists()` answer different questions and the tests use both.
class Db2Constraints : public ::testing::Test {
  protected:
    Db2Conn conn;

    void SetUp() override {
        DB2_NEED_PG();
        // Every parent, lineage, modification and version row names one of the states 0, 1 and 2,
        // so the first enforcement finds no orphan; state 0 is its own parent. Clearing
        // `fk_not_enforced` keeps a key disabled by an earlier test from being found as such here.
        ASSERT_TRUE(Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.versions, zel.mvtables_modified, zel.state_lineages, "
            "zel.states, zel.table_registry CASCADE;"
            "DELETE FROM sysibm.fk_not_enforced;"
            "CREATE TABLE zel.states (state_id bigint PRIMARY KEY, parent_state_id bigint);"
            "CREATE TABLE zel.state_lineages (lineage_name bigint, lineage_id bigint);"
            "CREATE TABLE zel.mvtables_modified (state_id bigint, registration_id integer);"
            "CREATE TABLE zel.versions (name varchar(64), state_id bigint);"
            "ALTER TABLE zel.states OWNER TO zel; ALTER TABLE zel.state_lineages OWNER TO zel;"
            "ALTER TABLE zel.mvtables_modified OWNER TO zel; ALTER TABLE zel.versions OWNER TO "
            "zel;"
            "INSERT INTO zel.states VALUES (0, 0), (1, 0), (2, 1);"
            "INSERT INTO zel.state_lineages VALUES (0, 0), (2, 1), (2, 2);"
            "INSERT INTO zel.mvtables_modified VALUES (1, 5), (2, 5);"
            "INSERT INTO zel.versions VALUES ('DEFAULT', 0), ('v2', 2)"));
        ASSERT_EQ(conn.connect().status, 0);
        // Copies the whole buffer, terminator included, so `current_database` must be at least as
        // large as `database_name`.
        std::memcpy(conn->current_database, conn->database_name, sizeof conn->database_name);
        WCHAR user[DB_NAME_UNITS + 1];
        ASSERT_EQ(DB_instance_get_real_user(conn.get(), user), 0);
        // Four units: the three letters and the terminating zero.
        std::memcpy(conn->system_owner, u"ZEL", 4 * sizeof(WCHAR));
        // Makes the `zel.table_registry` dropped above, which the whole-instance step later
        // inserts into.
        ASSERT_EQ(DB_instance_registry_table_create(conn.get(), nullptr), 0) << conn.text();
        S_version_constraints_init_utf16();
    }

    // The program's other tests make these tables themselves.
    void TearDown() override {
        // The result is not checked: a failed clean-up fails no test, and `SetUp` drops the same
        // tables again.
        Db2TestDb::get().exec(
            "DROP TABLE IF EXISTS zel.versions, zel.mvtables_modified, zel.state_lineages, "
            "zel.states, zel.table_registry CASCADE; DELETE FROM sysibm.fk_not_enforced");
    }

    std::string q(const std::string& sql) { return Db2TestDb::get().value(sql); }

    // The foreign keys of the four tables as PostgreSQL holds them.
    std::string keys() {
        // `string_agg` over no rows gives NULL; `coalesce` turns it into the empty string that the
        // tests compare with. Sorting by name keeps the result independent of creation order.
        return q("SELECT coalesce(string_agg(conname, ',' ORDER BY conname), '') FROM "
                 "pg_constraint WHERE contype = 'f' AND connamespace = 'zel'::regnamespace");
    }

    int exists(const char16_t* table, const char16_t* fk) {
        DB_ConstraintContext ctx{};
        ctx.conn = conn.get();
        const int rc = S_constraint_exists(&ctx, u"ZEL", table, fk);
        // The look-up can leave a prepared statement in the context, which the caller has to free.
        if (ctx.prepared)
            db_cli_free(&ctx.stmt);
        return rc;
    }
};

TEST_F(Db2Constraints, MadeCheckedDisabledAndEnabled) {
    EXPECT_EQ(exists(u"STATES", u"STATES_FK"), DB_CONSTRAINT_MISSING);
    // Disabling what does not exist yet succeeds.
    EXPECT_EQ(DB_instance_disable_version_constraints(conn.get()), 0);

    ASSERT_EQ(DB_instance_enforce_version_constraints(conn.get(), nullptr, 1), 0);
    EXPECT_EQ(keys(), "states_fk,states_lineage_fk,states_mvtables_fk,states_versions_fk");
    EXPECT_EQ(q("SELECT count(*) FROM pg_indexes WHERE indexname = 'versions_stateid_x'"), "1");
    // Pairs each key with the table that holds it. The `std::u16string` makes the comparison one
    // of contents; two bare pointers would compare addresses.
    for (const char16_t* fk :
         {u"STATES_FK", u"STATES_LINEAGE_FK", u"STATES_MVTABLES_FK", u"STATES_VERSIONS_FK"})
        EXPECT_EQ(exists(fk == std::u16string(u"STATES_FK")            ? u"STATES"
                         : fk == std::u16string(u"STATES_LINEAGE_FK")  ? u"STATE_LINEAGES"
                         : fk == std::u16string(u"STATES_MVTABLES_FK") ? u"MVTABLES_MODIFIED"
                                                                       : u"VERSIONS",
                         fk),
                  0);

    // Disabled: the database lets dangling rows in; the catalogue says not
    // enforced.
    ASSERT_EQ(DB_instance_disable_version_constraints(conn.get()), 0);
    EXPECT_EQ(keys(), "");
    // Distinct from the `DB_CONSTRAINT_MISSING` at the start: PostgreSQL holds no key in either
    // case, but a disabled one is still known.
    EXPECT_EQ(exists(u"STATE_LINEAGES", u"STATES_LINEAGE_FK"), DB_CONSTRAINT_NOT_ENFORCED);
    // States 99 and 98 do not exist, so these inserts succeed only while the keys are off.
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.state_lineages VALUES (9, 99);"
                                      "INSERT INTO zel.mvtables_modified VALUES (98, 5)"));

    // Enforced again: the lineage and modification orphans are removed.
    ASSERT_EQ(DB_instance_enforce_version_constraints(conn.get(), nullptr, 1), 0);
    EXPECT_EQ(keys(), "states_fk,states_lineage_fk,states_mvtables_fk,states_versions_fk");
    EXPECT_EQ(q("SELECT string_agg(lineage_id::text, ',' ORDER BY lineage_id) FROM "
                "zel.state_lineages"),
              "0,1,2");
    EXPECT_EQ(q("SELECT string_agg(state_id::text, ',' ORDER BY state_id) FROM "
                "zel.mvtables_modified"),
              "1,2");
    // A state deleted now takes its lineage rows with it.
    ASSERT_TRUE(Db2TestDb::get().exec("DELETE FROM zel.versions WHERE state_id = 2;"
                                      "DELETE FROM zel.states WHERE state_id = 2"));
    // Only the cascade can have removed row (2, 2). The version went first because it refers to
    // state 2 as well.
    EXPECT_EQ(q("SELECT count(*) FROM zel.state_lineages WHERE lineage_id = 2"), "0");

    // The whole instance: the references grant, and a multiversioned
    // registration without adds and deletes constraints gets none.
    ASSERT_TRUE(Db2TestDb::get().exec(
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "object_flags, registration_date) VALUES (5, '', 'ZEL', 'PARCELS', 8, 0)"));
    EXPECT_EQ(DB_instance_enforce_version_constraints(conn.get(), nullptr, 0), 0);
    // `keys()` covers the whole schema, so a key made for PARCELS would show up here.
    EXPECT_EQ(keys(), "states_fk,states_lineage_fk,states_mvtables_fk,states_versions_fk");
    EXPECT_EQ(q("SELECT has_column_privilege('alice', 'zel.states', 'state_id', 'REFERENCES')"),
              "t");
}

TEST_F(Db2Constraints, AVersionOfAMissingStateIsReportedAndKept) {
    ASSERT_TRUE(Db2TestDb::get().exec("INSERT INTO zel.versions VALUES ('lost', 77)"));
    EXPECT_EQ(DB_instance_enforce_version_constraints(conn.get(), nullptr, 1), -1);
    EXPECT_NE(conn.text().find("Versions referencing nonexistent states found."),
              std::string::npos);
    EXPECT_EQ(q("SELECT count(*) FROM zel.versions WHERE state_id = 77"), "1");
    // The failure on versions does not undo the other three keys.
    EXPECT_EQ(keys(), "states_fk,states_lineage_fk,states_mvtables_fk");
}

TEST_F(Db2Constraints, WithoutAlterInOrDbadmNothingChanges) {
    // With the schema owned by another role, the connection's user lacks the right to alter it.
    // The owner is put back before `rc` is checked, since neither `SetUp` nor `TearDown` restores
    // it.
    ASSERT_TRUE(Db2TestDb::get().exec("ALTER SCHEMA zel OWNER TO postgres"));
    const int rc = DB_instance_enforce_version_constraints(conn.get(), nullptr, 1);
    ASSERT_TRUE(Db2TestDb::get().exec("ALTER SCHEMA zel OWNER TO zel"));
    EXPECT_EQ(rc, -25);
    EXPECT_NE(conn.text().find("requires the ALTERIN or DBADM privilege"), std::string::npos);
    EXPECT_EQ(keys(), "");
}

} // namespace
