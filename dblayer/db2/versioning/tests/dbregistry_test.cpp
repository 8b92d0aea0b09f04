// Registrations read by id and by name on the test cluster, against the
// rows put into the table registry.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Db2TestEnv.h"
#include "dbcache.h"
#include "dbconn.h"
#include "dbinstance.h"
#include "dbregistry.h"
#include "dbsystab.h"
#include "dbtable_io.h"
#include "dbtrans.h"
#include "zelrecdefs.h"

namespace {

using db2test::Db2TestDb;

struct Db2Registry : ::testing::Test {
    void TearDown() override {
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.table_registry");
        Db2TestDb::get().exec("DROP TABLE IF EXISTS zel.t_rl");
    }
};

std::string n(const WCHAR* s) {
    return db2test::narrow(s);
}

TEST_F(Db2Registry, RegistrationsReadByIdAndByName) {
    DB2_CONNECTED(a);
    // The registry keeps database names in upper case.
    std::string dbname = Db2TestDb::get().database;
    for (char& ch : dbname)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::u16string wdb = db2test::w(dbname);
    std::memcpy(a->current_database, wdb.c_str(), (wdb.size() + 1) * sizeof(WCHAR));
    // The current user as the instance open learns it.
    ASSERT_EQ(DB_instance_get_real_user(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "INSERT INTO zel.table_registry (registration_id, database_name, owner, table_name, "
        "rowid_column, description, object_flags, registration_date, config_keyword, minimum_id, "
        "imv_view_name) VALUES (4, '" +
        dbname +
        "', 'ALICE', 'ROADS', 'OBJECTID', 'the roads', 7, 1200, 'DEFAULTS', 50, 'ROADS_MV'), (5, "
        "'" +
        dbname +
        "', 'ZEL', 'RIVERS', NULL, NULL, 4, 1300, NULL, NULL, NULL), (6, 'OTHERDB', 'ALICE', "
        "'ROADS', NULL, NULL, 0, 1400, NULL, NULL, NULL)"));

    ZE_REGINFO r;
    ASSERT_EQ(DBS_registration_get_by_id(a.get(), 4, &r), 0) << a.text();
    EXPECT_EQ(std::string(r.tag), "ReG");
    EXPECT_EQ(r.id, 4);
    EXPECT_EQ(n(r.database) + "|" + n(r.owner) + "|" + n(r.table) + "|" + n(r.rowid_column) + "|" +
                  n(r.description) + "|" + n(r.config_keyword) + "|" + n(r.view_name),
              dbname + "|ALICE|ROADS|OBJECTID|the roads|DEFAULTS|ROADS_MV");
    EXPECT_EQ(r.flags, 7);
    EXPECT_EQ(r.registration_date, 1200);
    EXPECT_EQ(r.minimum_id, 50);
    // NULL texts come back empty, a NULL minimum id as 1; the statement is
    // kept and run again.
    ASSERT_EQ(DBS_registration_get_by_id(a.get(), 5, &r), 0) << a.text();
    EXPECT_EQ(n(r.table), "RIVERS");
    EXPECT_EQ(n(r.rowid_column) + n(r.description) + n(r.config_keyword) + n(r.view_name), "");
    EXPECT_EQ(r.minimum_id, 1);
    EXPECT_EQ(DBS_registration_get_by_id(a.get(), 99, &r), -220);
    EXPECT_EQ(a->xerr.zel_error, 0);

    struct Case {
        const char16_t* name;
        int rc;
        int id;
    } cases[] = {{u"rivers", 0, 5},
                 {u"alice.roads", 0, 4},
                 {u"OTHERDB.ALICE.ROADS", 0, 6},
                 {u"roads", -220, 0},
                 {u"bob.roads", -220, 0}};
    for (const Case& c : cases) {
        std::memset(&r, 0, sizeof r);
        EXPECT_EQ(DBS_registration_get_by_name(a.get(), c.name, &r), c.rc)
            << db2test::narrow(c.name) << a.text();
        EXPECT_EQ(r.id, c.id) << db2test::narrow(c.name);
    }
    S_free_connection_cursors(a.get());
}

// A registration read and a describe of the table end their read
// transaction outside a user transaction: they leave no lock behind, and
// another session's DDL on the table (a load dropping the layer's index)
// goes through at once instead of waiting for the connection's next
// statement.
TEST_F(Db2Registry, AReadAndADescribeLeaveNoLockForAnotherSessionsDdl) {
    DB2_CONNECTED(a);
    std::string dbname = Db2TestDb::get().database;
    for (char& ch : dbname)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    const std::u16string wdb = db2test::w(dbname);
    std::memcpy(a->current_database, wdb.c_str(), (wdb.size() + 1) * sizeof(WCHAR));
    ASSERT_EQ(DB_instance_get_real_user(a.get(), nullptr), 0) << a.text();
    ASSERT_EQ(DB_instance_registry_table_create(a.get(), nullptr), 0) << a.text();
    ASSERT_TRUE(Db2TestDb::get().exec(
        "CREATE TABLE zel.t_rl (objectid integer, name varchar(20)); CREATE INDEX t_rl_ix1 ON "
        "zel.t_rl (objectid); INSERT INTO zel.table_registry (registration_id, database_name, "
        "owner, table_name, object_flags, registration_date) VALUES (8, '" +
        dbname + "', 'ZEL', 'T_RL', 0, 1500)"));
    const std::string held = "SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = "
                             "l.relation WHERE c.relname IN ('t_rl', 'table_registry') AND "
                             "l.database = (SELECT oid FROM pg_database WHERE datname = "
                             "current_database()) AND l.pid <> pg_backend_pid()";
    ASSERT_EQ(Db2TestDb::get().value(held), "0");

    ZE_REGINFO r;
    ASSERT_EQ(DBS_registration_get_by_name(a.get(), u"ZEL.T_RL", &r), 0) << a.text();
    EXPECT_EQ(r.id, 8);
    EXPECT_EQ(Db2TestDb::get().value(held), "0");
    // A missing registration ends its read as well.
    EXPECT_EQ(DBS_registration_get_by_name(a.get(), u"ZEL.NOT_THERE", &r), -220);
    EXPECT_EQ(Db2TestDb::get().value(held), "0");
    int16_t count = 0;
    ZE_COLUMN_DEFW* defs = nullptr;
    ASSERT_EQ(DB_table_describe(a.get(), u"ZEL.T_RL", &r, &count, &defs), 0) << a.text();
    EXPECT_EQ(count, 2);
    std::free(defs);
    EXPECT_EQ(Db2TestDb::get().value(held), "0");
    // The other session's DDL does not wait (a lock wait would fail it).
    EXPECT_TRUE(
        Db2TestDb::get().exec("SET lock_timeout = '60s'; DROP INDEX zel.t_rl_ix1; ALTER TABLE "
                              "zel.t_rl ADD COLUMN extra integer"));
    // Inside a user transaction the read is the user's: nothing commits it.
    ASSERT_EQ(DB_trans_user_start(a.get()), 0);
    ASSERT_EQ(DBS_registration_get_by_name(a.get(), u"ZEL.T_RL", &r), 0) << a.text();
    EXPECT_NE(Db2TestDb::get().value(held), "0");
    ASSERT_EQ(DB_trans_user_commit(a.get()), 0);
    EXPECT_EQ(Db2TestDb::get().value(held), "0");
    S_free_connection_cursors(a.get());
}

} // namespace
