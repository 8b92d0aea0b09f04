// Table privileges and listings on the test cluster: grants and revokes
// checked against PostgreSQL's own privilege answer, masks read back for a
// user, a group and the owner, grants copied to another table, and the
// tables a user may use listed with and without privilege filters.

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Db2TestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbconnect.h"
#include "dbinstance.h"
#include "dbtable_io.h"
#include "zel_schema.h"
#include "zelwstr.h"

using db2test::Db2Conn;
using db2test::Db2TestDb;

namespace {

// SetUp makes the tables anew for each test, so no grant carries over from one test to the next.
// The two roles are only created when missing and are never dropped. They belong to the cluster,
// and the grants they hold here go when the tables are dropped.
class Db2TablePrivileges : public ::testing::Test {
  protected:
    Db2Conn conn;

    // The tables are made through the test's own session before the connection under test is
    // opened. They are handed to zel because the tests name them without an owner and expect the
    // connection to act on them as zel's own.
    void SetUp() override {
        DB2_NEED_PG();
        ASSERT_TRUE(exec(
            // Roles belong to the cluster: another program may make them at
            // the same time.
            "DO $$ BEGIN CREATE ROLE db2m_u2 NOLOGIN; EXCEPTION WHEN duplicate_object OR "
            "unique_violation THEN NULL; END $$;"
            "DO $$ BEGIN CREATE ROLE db2m_grp NOLOGIN; EXCEPTION WHEN duplicate_object OR "
            "unique_violation THEN NULL; END $$;"
            "DROP TABLE IF EXISTS zel.t_priv, zel.t_priv2, zel.a12, zel.a1b, zel.zel_blk_9, "
            "zel.l7;"
            "DROP SCHEMA IF EXISTS db2m_u2 CASCADE; CREATE SCHEMA db2m_u2 AUTHORIZATION db2m_u2;"
            "CREATE TABLE db2m_u2.t_seen (a int); CREATE TABLE db2m_u2.t_unseen (a int);"
            "ALTER TABLE db2m_u2.t_seen OWNER TO db2m_u2; "
            "ALTER TABLE db2m_u2.t_unseen OWNER TO db2m_u2;"
            "GRANT SELECT ON db2m_u2.t_seen TO zel;"
            "CREATE TABLE zel.t_priv (a int); CREATE TABLE zel.t_priv2 (a int);"
            "CREATE TABLE zel.a12 (a int); CREATE TABLE zel.a1b (a int);"
            "CREATE TABLE zel.zel_blk_9 (a int); CREATE TABLE zel.l7 (a int);"
            "ALTER TABLE zel.t_priv OWNER TO zel; ALTER TABLE zel.t_priv2 OWNER TO zel;"
            "ALTER TABLE zel.a12 OWNER TO zel; ALTER TABLE zel.a1b OWNER TO zel;"
            "ALTER TABLE zel.zel_blk_9 OWNER TO zel; ALTER TABLE zel.l7 OWNER TO zel"));
        ASSERT_EQ(conn.connect().status, 0);
        // The copy takes sizeof database_name bytes, so current_database must be at least that
        // large.
        std::memcpy(conn->current_database, conn->database_name, sizeof conn->database_name);
        WCHAR user[DB_NAME_UNITS + 1];
        ASSERT_EQ(DB_instance_get_real_user(conn.get(), user), 0);
        // Room for the kept statements of the permission reads.
        conn->max_cursors = 10;
    }

    // GoogleTest runs this even when SetUp failed or skipped the test, so it can be reached with a
    // connection that was never opened. IF EXISTS covers tables that were not made.
    void TearDown() override {
        S_free_connection_cursors(conn.get());
        exec("DROP TABLE IF EXISTS zel.t_priv, zel.t_priv2, zel.a12, zel.a1b, zel.zel_blk_9, "
             "zel.l7; DROP SCHEMA IF EXISTS db2m_u2 CASCADE");
    }

    std::string q(const std::string& sql) { return Db2TestDb::get().value(sql); }
    bool exec(const std::string& sql) { return Db2TestDb::get().exec(sql); }

    // What PostgreSQL says the role holds on zel.t_priv, as a mask.
    int pgMask(const std::string& role, const std::string& table = "zel.t_priv") {
        // Each privilege held adds its own bit, SELECT 2, UPDATE 4, INSERT 8 and DELETE 16, so all
        // four give 30. has_table_privilege counts what a role holds as owner, through membership
        // or through PUBLIC, and not only what was granted to it by name.
        return std::atoi(q("SELECT (CASE WHEN has_table_privilege('" + role + "', '" + table +
                           "', 'SELECT') THEN 2 ELSE 0 END) + (CASE WHEN has_table_privilege('" +
                           role + "', '" + table +
                           "', 'UPDATE') THEN 4 ELSE 0 END) + (CASE WHEN has_table_privilege('" +
                           role + "', '" + table +
                           "', 'INSERT') THEN 8 ELSE 0 END) + (CASE WHEN has_table_privilege('" +
                           role + "', '" + table + "', 'DELETE') THEN 16 ELSE 0 END)")
                             .c_str());
    }

    // Returns the listed names as a set, so the tests depend neither on order nor on duplicates.
    // The names are narrowed into own strings before the array is released. The check is an EXPECT
    // because GoogleTest's ASSERT macros return nothing and cannot stand in a function with a
    // result.
    std::set<std::string> list(int32_t mask) {
        int32_t count = 0;
        WCHAR** tables = nullptr;
        EXPECT_EQ(DB_table_list(conn.get(), mask, u"zel", &count, &tables), 0) << conn.text();
        std::set<std::string> out;
        for (int32_t i = 0; i < count; ++i)
            out.insert(db2test::narrow(tables[i]));
        DB_table_list_free(count, tables);
        return out;
    }
};

TEST_F(Db2TablePrivileges, GrantsAndRevokesAsPostgresSeesThem) {
    int32_t mask = -1;
    // The owner holds everything, even on a table that does not exist.
    EXPECT_EQ(DB_table_get_permissions(conn.get(), u"zel", u"T_PRIV", &mask), 0) << conn.text();
    EXPECT_EQ(mask, 30);
    // A missing table gives -37, yet the mask is not cleared: the 30 checked next was already
    // there from the call before.
    EXPECT_EQ(DB_table_get_permissions(conn.get(), u"zel", u"NO_SUCH_TABLE", &mask), -37);
    EXPECT_EQ(mask, 30);

    // The kept statement runs again with the new values.
    EXPECT_EQ(DB_table_get_permissions(conn.get(), u"zel", u"T_PRIV2", &mask), 0);
    // One hit for each of the three reads above: T_PRIV, NO_SUCH_TABLE and T_PRIV2. Another
    // permission read put before this line would change the number.
    EXPECT_EQ(conn->conn_cursors[DB_CC_TABAUTH_COUNT].hits, 3);

    // UPDATE brings SELECT along.
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 4, 0, u"db2m_u2"), 0) << conn.text();
    // Asked through another session and without a commit, so the grant must already be visible
    // outside the connection when the call returns. UPDATE 4 with SELECT 2 makes 6.
    EXPECT_EQ(pgMask("db2m_u2"), 6);
    EXPECT_EQ(DB_table_get_grantee_permissions(conn.get(), u"db2m_u2", u"ZEL.T_PRIV", &mask), 0)
        << conn.text();
    EXPECT_EQ(mask, 6);

    // SELECT alone cannot go while UPDATE stays; both together can.
    EXPECT_EQ(DB_table_revoke_access(conn.get(), u"T_PRIV", 2, u"db2m_u2"), -441);
    // The refused revoke must leave both privileges in place and not take a part of them.
    EXPECT_EQ(pgMask("db2m_u2"), 6);
    EXPECT_EQ(DB_table_revoke_access(conn.get(), u"T_PRIV", 6, u"db2m_u2"), 0) << conn.text();
    EXPECT_EQ(pgMask("db2m_u2"), 0);

    // A group grantee, read back as a group.
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 16, 0, u"group:db2m_grp"), 0)
        << conn.text();
    // DELETE brings SELECT along as UPDATE does: 16 + 2 = 18. The prefix is written group:, GROUP:
    // and Group: in these calls, so its case must not matter.
    EXPECT_EQ(pgMask("db2m_grp"), 18);
    EXPECT_EQ(DB_table_get_grantee_permissions(conn.get(), u"GROUP:db2m_grp", u"ZEL.T_PRIV", &mask),
              0)
        << conn.text();
    EXPECT_EQ(mask, 18);
    // Holding nothing on a table that exists is no error: the call returns 0 and sets the mask to
    // 0.
    EXPECT_EQ(
        DB_table_get_grantee_permissions(conn.get(), u"GROUP:db2m_grp", u"ZEL.T_PRIV2", &mask), 0);
    EXPECT_EQ(mask, 0);
    EXPECT_EQ(DB_table_revoke_access(conn.get(), u"T_PRIV", 18, u"Group:db2m_grp"), 0);
    EXPECT_EQ(pgMask("db2m_grp"), 0);

    // Bad names never reach SQL.
    for (const char16_t* bad : {u"x; drop table zel.t_priv", u"a'b", u"group:", u"a.b"})
        EXPECT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 2, 0, bad), -322);
    // The table name is checked by the same rule as the grantee and refused with the same code.
    EXPECT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV x", 2, 0, u"db2m_u2"), -322);
    // The first bad grantee carries a DROP of this very table, so its survival shows that the text
    // was not run.
    EXPECT_EQ(q("SELECT to_regclass('zel.t_priv') IS NOT NULL"), "t");
}

TEST_F(Db2TablePrivileges, AUsersMaskIsBoundedByTheRasterBlocks) {
    // Four units are three letters and the terminator. The raster_columns table made below lies in
    // the same owner's schema.
    std::memcpy(conn->system_owner, u"ZEL", 4 * sizeof(WCHAR));
    ASSERT_TRUE(exec("DROP TABLE IF EXISTS zel.raster_columns, zel.zel_blk_5; CREATE TABLE "
                     "zel.raster_columns (rastercolumn_id int, database_name varchar(32), owner "
                     "varchar(32), table_name varchar(160)); CREATE TABLE zel.zel_blk_5 (a int);"
                     "ALTER TABLE zel.raster_columns OWNER TO zel;"
                     "ALTER TABLE zel.zel_blk_5 OWNER TO zel"));
    int32_t mask = -1;
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"zel", u"T_PRIV", &mask), 0);
    EXPECT_EQ(mask, 30);
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"zel", u"NO_SUCH", &mask), -37);
    // A user without any grant gets 0 and an empty mask, while the missing table above gives -37.
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"db2m_u2", u"T_PRIV", &mask), 0);
    EXPECT_EQ(mask, 0);
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 4, 0, u"db2m_u2"), 0);
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"db2m_u2", u"ZEL.T_PRIV", &mask), 0)
        << conn.text();
    EXPECT_EQ(mask, 6);
    // A raster column: nothing held on its blocks keeps the mask, SELECT
    // there bounds it.
    ASSERT_TRUE(exec("INSERT INTO zel.raster_columns VALUES (5, upper('" +
                     Db2TestDb::get().database + "'), 'ZEL', 'T_PRIV')"));
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"db2m_u2", u"T_PRIV", &mask), 0)
        << conn.text();
    EXPECT_EQ(mask, 6);
    // The table is the blocks table of raster column 5, the id in the row just inserted. Until now
    // the user held nothing on it, and that did not reduce the mask: bounding 6 by 0 would have
    // given 0.
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"ZEL_BLK_5", 2, 0, u"db2m_u2"), 0);
    EXPECT_EQ(DB_table_get_user_permissions(conn.get(), u"db2m_u2", u"T_PRIV", &mask), 0)
        << conn.text();
    // The table's own mask 6 bounded by the blocks' mask 2: 6 & 2 = 2. UPDATE is lost although it
    // is still granted on T_PRIV itself.
    EXPECT_EQ(mask, 2);
    // Ends the transaction in which the permission reads ran. PostgreSQL holds a reader's table
    // lock until then, and the DROP from the other session would wait for it.
    db_transaction_commit(conn.get());
    exec("DROP TABLE IF EXISTS zel.raster_columns, zel.zel_blk_5");
}

TEST_F(Db2TablePrivileges, GrantsAreCopiedToAnotherTable) {
    // The 1 asks for the grant option, the 0 in the next grant does not. The copy has to keep the
    // two apart.
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 8, 1, u"db2m_u2"), 0) << conn.text();
    ASSERT_EQ(DB_table_grant_access(conn.get(), u"T_PRIV", 4, 0, u"group:db2m_grp"), 0);
    ASSERT_EQ(db_table_duplicate_grants(conn.get(), u"T_PRIV", u"T_PRIV2", 0), 0) << conn.text();
    // INSERT 8 and the SELECT that came with it make 10. The group's UPDATE and SELECT make 6.
    EXPECT_EQ(pgMask("db2m_u2", "zel.t_priv2"), 10);
    EXPECT_EQ(pgMask("db2m_grp", "zel.t_priv2"), 6);
    EXPECT_EQ(q("SELECT has_table_privilege('db2m_u2', 'zel.t_priv2', 'INSERT WITH GRANT OPTION')"),
              "t");
    // The copy must not hand out a grant option that the source table's grant did not have.
    EXPECT_EQ(q("SELECT has_table_privilege('db2m_grp', 'zel.t_priv2', 'UPDATE WITH GRANT "
                "OPTION')"),
              "f");
}

TEST_F(Db2TablePrivileges, ListsTheTablesAUserMayUse) {
    const std::string db = Db2TestDb::get().database;
    // A mask of 0 asks for no privilege filter. Names come back as database.OWNER.TABLE in upper
    // case.
    const std::set<std::string> all = list(0);
    EXPECT_TRUE(all.count(db + ".ZEL.T_PRIV"));
    EXPECT_TRUE(all.count(db + ".ZEL.A1B"));
    EXPECT_TRUE(all.count(db + ".DB2M_U2.T_SEEN"));
    // A12, L7 and ZEL_BLK_9 belong to zel and are hidden by the form of their names, while A1B,
    // which has a letter after the digit, is listed. T_UNSEEN is hidden because its owner granted
    // nothing on it.
    for (const char* hidden : {".ZEL.A12", ".ZEL.L7", ".ZEL.ZEL_BLK_9", ".DB2M_U2.T_UNSEEN"})
        EXPECT_FALSE(all.count(db + hidden)) << hidden;
    // The mask filters only what others granted.
    const std::set<std::string> updatable = list(4);
    // T_PRIV passes the UPDATE filter with no grant at all because zel owns it. T_SEEN was granted
    // SELECT only, so it drops out for 4 and is back for 2.
    EXPECT_TRUE(updatable.count(db + ".ZEL.T_PRIV"));
    EXPECT_FALSE(updatable.count(db + ".DB2M_U2.T_SEEN"));
    EXPECT_TRUE(list(2).count(db + ".DB2M_U2.T_SEEN"));
}

} // namespace
