// Dropping a project instance: the schema of the role bob on the test
// cluster, filled here with the objects of an instance, emptied but for its
// tables whose names hold a dollar sign, and its row gone from the master
// instance's list.

#include <string>

#include <gtest/gtest.h>

#include "InstanceTestEnv.h"
#include "dbinstance_drop.h"
#include "dbinstance_io.h"
#include "zeladm.h"
#include "zeldata.h"
#include "zelerror.h"

namespace {

using insttest::one;
using insttest::raw;

int run(_DB_ConnectionRecord* conn, const std::string& sql) {
    const std::u16string text = dbtest::W(sql.c_str());
    return db_execute_ddlsql(conn, text.c_str(), 0, 3);
}

// bob's objects by kind, as the dictionary lists them ("TABLE:T1 ...").
std::string bobsObjects() {
    return one("SELECT COALESCE(string_agg(object_type || ':' || object_name, ' ' ORDER BY "
               "object_type, convert_to(object_name, 'UTF8')), '') FROM oracompat.all_objects "
               "WHERE owner = 'BOB' "
               "AND object_type IN ('TABLE','VIEW','SEQUENCE','TYPE')");
}

std::string bobsInstanceRows() {
    return one("SELECT COUNT(*) FROM zel.instances WHERE instance_name = 'BOB'");
}

// A project instance in bob's schema: its registry with the data model's
// table and, when asked, a user table; tables, a view, a sequence, a type;
// its row in the master list.
void makeBobsInstance(insttest::Layer& c, bool user_table) {
    raw("DROP SCHEMA IF EXISTS bob CASCADE; CREATE SCHEMA bob AUTHORIZATION bob; GRANT USAGE ON "
        "SCHEMA bob TO PUBLIC");
    const char* ddl[] = {
        "CREATE TABLE TABLE_REGISTRY (registration_id INTEGER NOT NULL, table_name "
        "NVARCHAR2(160) NOT NULL, owner NVARCHAR2(32) NOT NULL)",
        "INSERT INTO TABLE_REGISTRY VALUES (1, 'VLB_RELEASE', 'BOB')",
        "CREATE TABLE PI_ROADS (id INTEGER NOT NULL, name NVARCHAR2(20), CONSTRAINT pi_roads_pk "
        "PRIMARY KEY (id))",
        "CREATE TABLE PI_SEGMENTS (id INTEGER NOT NULL, road INTEGER, CONSTRAINT pi_seg_road_fk "
        "FOREIGN KEY (road) REFERENCES PI_ROADS (id))",
        "CREATE TABLE \"Pi Mixed Case\" (id INTEGER)",
        "CREATE TABLE PI_KEEP$LOG (id INTEGER)",
        "CREATE VIEW PI_ROADS_V AS SELECT id, name FROM PI_ROADS",
        "CREATE SEQUENCE PI_R1_ID_GENERATOR",
        "CREATE TYPE ZELNumTab AS TABLE OF NUMBER",
    };
    for (const char* sql : ddl)
        ASSERT_EQ(run(c.get(), sql), 0) << sql;
    if (user_table) {
        ASSERT_EQ(run(c.get(), "INSERT INTO TABLE_REGISTRY VALUES (2, 'PI_ROADS', 'BOB')"), 0);
    }
    ASSERT_EQ(db_transaction_commit(c.get()), 0);
    raw("CREATE TABLE IF NOT EXISTS zel.instances (instance_id INTEGER NOT NULL, instance_name "
        "varchar(32) NOT NULL, creation_date timestamp, status INTEGER)");
    raw("DELETE FROM zel.instances WHERE instance_name = 'BOB'");
    raw("INSERT INTO zel.instances (instance_id, instance_name, creation_date, status) VALUES "
        "(7, 'BOB', now(), 1)");
    raw("GRANT SELECT, DELETE ON zel.instances TO bob");
}

const char* const kAllObjects =
    "SEQUENCE:PI_R1_ID_GENERATOR TABLE:PI_KEEP$LOG TABLE:PI_ROADS TABLE:PI_SEGMENTS TABLE:Pi Mixed "
    "Case TABLE:TABLE_REGISTRY TYPE:ZELNumTab VIEW:PI_ROADS_V";

} // namespace

TEST(ProjectInstance, IsDroppedWholeButForItsDollarTablesAndLeavesTheMasterList) {
    ORA_NEED_PG();
    // The master list the test makes goes with it (a row of an instance
    // whose schema is gone would meet every later listing).
    const insttest::MadeHere masterList({"TABLE zel.instances"});
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeBobsInstance(c, true);
        EXPECT_EQ(bobsObjects(), kAllObjects);
        // A registered user table: nothing is dropped.
        EXPECT_EQ(DB_instance_delete_project_instance(c.get()), DB_ERR_DEPENDENT_OBJECTS);
        EXPECT_EQ(bobsObjects(), kAllObjects);
        EXPECT_EQ(bobsInstanceRows(), "1");
        EXPECT_EQ(S_instance_drop_objects(c.get(), 6), ZE_INVALID_PARAM_VALUE);
        EXPECT_EQ(S_instance_drop_objects(c.get(), -1), ZE_INVALID_PARAM_VALUE);
    }
    {
        // Only the data model's tables registered: everything goes, views
        // read by other views too (the one read first is dropped last).
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeBobsInstance(c, false);
        for (const char* sql : {"CREATE VIEW PI_V1 AS SELECT 1 AS a FROM DUAL",
                                "CREATE VIEW PI_V2 AS SELECT a FROM PI_V1",
                                "CREATE VIEW PI_V3 AS SELECT a FROM PI_V2"})
            ASSERT_EQ(run(c.get(), sql), 0) << sql;
        EXPECT_EQ(DB_instance_delete_project_instance(c.get()), 0);
        EXPECT_EQ(bobsObjects(), "TABLE:PI_KEEP$LOG");
        EXPECT_EQ(bobsInstanceRows(), "0");
    }
    EXPECT_EQ(DB_instance_update_table_stats(), ZE_NOT_IMPLEMENTED_YET);
    EXPECT_EQ(DB_instance_update_table_stats(nullptr, 1, "x"), ZE_NOT_IMPLEMENTED_YET);
    db_oci_set_session_factory(nullptr);
}

TEST(ProjectInstance, AFailingDropEndsTheDeletionAndKeepsTheInstancesRow) {
    ORA_NEED_PG();
    // The master list the test makes goes with it (a row of an instance
    // whose schema is gone would meet every later listing).
    const insttest::MadeHere masterList({"TABLE zel.instances"});
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeBobsInstance(c, false);
    }
    {
        // The sequences' drop fails: the tables are gone (their views with
        // them), the sequence, the type and the instance's row stay.
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob",
                                        {{oradrv::FaultKind::Execute, 1, 1031, "DROP SEQUENCE"}}));
        EXPECT_EQ(DB_instance_delete_project_instance(c.get()), -25);
        EXPECT_EQ(c->xerr.ext_error, 1031);
        EXPECT_EQ(bobsObjects(), "SEQUENCE:PI_R1_ID_GENERATOR TABLE:PI_KEEP$LOG TYPE:ZELNumTab");
        EXPECT_EQ(bobsInstanceRows(), "1");
    }
    {
        // The listing of the objects fails: -51 with the DBMS error.
        insttest::Layer c;
        ASSERT_TRUE(
            insttest::connectAs(c, "bob", {{oradrv::FaultKind::Execute, 1, 600, "USER_OBJECTS"}}));
        makeBobsInstance(c, false);
        EXPECT_EQ(DB_instance_delete_project_instance(c.get()), ZE_DBMS_ERROR);
        EXPECT_EQ(c->xerr.ext_error, 600);
        EXPECT_EQ(bobsObjects(), kAllObjects);
    }
    // Through the administration entry, as the schema's owner.
    {
        insttest::Layer c;
        ASSERT_TRUE(insttest::connectAs(c, "bob"));
        makeBobsInstance(c, false);
    }
    db_oci_set_session_factory([] { return oradrv::makePgSession(oratest::pgOptions()); });
    insttest::TempHome home;
    const std::u16string pw = insttest::passwordOf("bob");
    const std::u16string zelhome = dbtest::W(home.path.c_str());
    EXPECT_EQ(DB_project_instance_delete(u"", "oracle10g", u"zel", u"", u"BOB", u"bob", pw.c_str(),
                                         zelhome.c_str(), nullptr),
              0);
    EXPECT_EQ(bobsObjects(), "TABLE:PI_KEEP$LOG");
    EXPECT_EQ(bobsInstanceRows(), "0");
    raw("DROP SCHEMA IF EXISTS bob CASCADE; CREATE SCHEMA bob AUTHORIZATION bob; GRANT USAGE ON "
        "SCHEMA bob TO PUBLIC");
    db_oci_set_session_factory(nullptr);
}
