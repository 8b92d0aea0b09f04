// The engine packages on the test cluster run with their owner's rights for
// any user who calls them, and each user's call blocks run functions of his
// own.

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "PgTestDb.h"

using namespace oradrv;

namespace {

// The password of a cluster role from the test environment, or empty.
std::string passwordOf(const char* variable) {
    const char* pw = std::getenv(variable);
    return pw ? pw : "";
}

// A session of the program's test database as the role given.
std::unique_ptr<OraSession> openAs(const char* user, const std::string& password) {
    PgOptions o = oratest::pgOptions();
    o.utf16Text = false;
    auto s = makePgSession(o);
    EXPECT_EQ(s->open(ConnectInfo{user, password, ""}), kSuccess) << s->error().text;
    return s;
}

// Runs a statement without binds: 0 or the Oracle number of its failure.
int runAs(OraSession& s, const char* sql) {
    auto st = s.newStatement();
    if (st->prepare(std::string_view(sql)) != kSuccess)
        return st->error().code;
    return st->execute(1, ExecMode::Default) == kError ? st->error().code : 0;
}

// The same, then the session's transaction ended (committed after success,
// else rolled back), so that other sessions see what it did and it holds no
// locks.
int runEnded(OraSession& s, const char* sql) {
    const int rc = runAs(s, sql);
    EXPECT_EQ(rc == 0 ? s.commit() : s.rollback(), kSuccess);
    return rc;
}

// The first value of a query as the cluster's superuser, or "error: ...".
std::string adminValue(const std::string& sql) {
    PGconn* a = oratest::PgTestDb::admin(oratest::PgTestDb::get().host,
                                         oratest::PgTestDb::get().database.c_str());
    PGresult* r = PQexec(a, sql.c_str());
    std::string v;
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1)
        v = PQgetvalue(r, 0, 0);
    else if (PQresultStatus(r) != PGRES_COMMAND_OK && PQresultStatus(r) != PGRES_TUPLES_OK)
        v = std::string("error: ") + PQerrorMessage(a);
    PQclear(r);
    PQfinish(a);
    return v;
}

#define NEED_ROLE_PASSWORDS()                                                                      \
    do {                                                                                           \
        if (passwordOf("ORA_TEST_ZEL_PASSWORD").empty() ||                                         \
            passwordOf("ORA_TEST_ALICE_PASSWORD").empty() ||                                       \
            passwordOf("ORA_TEST_BOB_PASSWORD").empty()) {                                         \
            if (oratest::underCi())                                                                \
                FAIL() << "the test cluster's env gives no role passwords";                        \
            GTEST_SKIP() << "the test cluster's env gives no role passwords";                      \
        }                                                                                          \
    } while (0)

} // namespace

// The owner's table that only the owner may write; the master package
// instances_util writes it. Without the owner's entries another user's call
// runs with his own rights and is refused; once the owner made them it runs
// with the owner's, and the user still cannot touch the table himself.
TEST(PgPackageEntries, AnotherUserWritesTheOwnersTableOnlyThroughTheOwnersPackage) {
    ORA_NEED_PG();
    NEED_ROLE_PASSWORDS();
    ASSERT_EQ(adminValue("DROP TABLE IF EXISTS zel.instances;"
                         "CREATE TABLE zel.instances (instance_id integer, instance_name "
                         "varchar(32), creation_date oracle.date, status integer);"
                         "ALTER TABLE zel.instances OWNER TO zel"),
              "");
    // No entries of zel's from an earlier run.
    ASSERT_EQ(adminValue("DO $$ DECLARE r record; BEGIN FOR r IN SELECT p.oid::regprocedure AS f "
                         "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE "
                         "n.nspname = 'zel' AND p.proname LIKE '%.%' LOOP EXECUTE 'DROP ROUTINE "
                         "' || r.f; END LOOP; END $$"),
              "");
    const char* insert =
        "BEGIN /* VelZEL plsql */ ZEL.instances_util.insert_instances (7, 'ALICE', 1); END;";

    auto alice = openAs("ALICE", passwordOf("ORA_TEST_ALICE_PASSWORD"));
    EXPECT_EQ(runEnded(*alice, insert), 1031);
    EXPECT_EQ(adminValue("SELECT count(*) FROM zel.instances"), "0");

    // The owner makes his entries; another user's request makes none for him.
    auto bob = openAs("BOB", passwordOf("ORA_TEST_BOB_PASSWORD"));
    EXPECT_EQ(runEnded(*bob, "SELECT oracompat.make_package_entries('ZEL') FROM DUAL"), 0);
    EXPECT_EQ(adminValue("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = "
                         "p.pronamespace WHERE n.nspname = 'zel'"),
              "0");
    auto zel = openAs("ZEL", passwordOf("ORA_TEST_ZEL_PASSWORD"));
    EXPECT_EQ(runEnded(*zel, "SELECT oracompat.make_package_entries('ZEL') FROM DUAL"), 0);

    // (A session that called the package before keeps the routine it
    // found while it lives.)
    alice = openAs("ALICE", passwordOf("ORA_TEST_ALICE_PASSWORD"));
    EXPECT_EQ(runEnded(*alice, insert), 0);
    EXPECT_EQ(adminValue("SELECT instance_id || ' ' || instance_name FROM zel.instances"),
              "7 ALICE");
    EXPECT_EQ(runEnded(*alice, "SELECT count(*) FROM zel.instances"), 1031);
    EXPECT_EQ(runEnded(*alice, "DELETE FROM zel.instances"), 1031);
    // The package's other procedure, with the same rights.
    EXPECT_EQ(runEnded(*bob, "BEGIN ZEL.instances_util.delete_instances (7); END;"), 0);
    EXPECT_EQ(adminValue("SELECT count(*) FROM zel.instances"), "0");
    // The owner's own session runs the same entries.
    EXPECT_EQ(runEnded(*zel, insert), 0);
    EXPECT_EQ(adminValue("SELECT count(*) FROM zel.instances"), "1");

    // The entries run on their fixed search path: a table of alice's of the
    // same name as one the package reads unqualified is not theirs.
    EXPECT_EQ(adminValue("SELECT pg_catalog.array_to_string(proconfig, ',') FROM pg_proc p JOIN "
                         "pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = 'zel' AND "
                         "p.proname = 'instances_util.insert_instances' AND p.prosecdef"),
              "search_path=zel, oracle, oracompat, pg_catalog, public, pg_temp");
    // The sessions' transactions end with them, before the table goes.
    alice.reset();
    bob.reset();
    zel.reset();
    adminValue("DROP TABLE zel.instances");
}

// Two users run the same call block: each runs a function that he made, so
// that no user runs code another user put in the block schema.
TEST(PgPackageEntries, EachUserRunsBlockFunctionsOfHisOwn) {
    ORA_NEED_PG();
    NEED_ROLE_PASSWORDS();
    const char* block = "DECLARE n NUMBER; BEGIN n := 40 + 2; END;";
    auto alice = openAs("ALICE", passwordOf("ORA_TEST_ALICE_PASSWORD"));
    auto bob = openAs("BOB", passwordOf("ORA_TEST_BOB_PASSWORD"));
    ASSERT_EQ(runEnded(*alice, block), 0);
    ASSERT_EQ(runEnded(*bob, block), 0);
    const std::string owners =
        adminValue("SELECT string_agg(DISTINCT r.rolname, ',' ORDER BY r.rolname) FROM pg_proc p "
                   "JOIN pg_namespace n ON n.oid = p.pronamespace JOIN pg_roles r ON r.oid = "
                   "p.proowner WHERE n.nspname = 'plsql_blocks' AND p.prosrc LIKE '%40 + 2%'");
    EXPECT_EQ(owners, "alice,bob");
}
