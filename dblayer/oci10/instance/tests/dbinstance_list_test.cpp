// The instances of a database against the test cluster: the master table,
// registrations through the package, scans and the schema checks.

#include "InstanceTestEnv.h"
#include "dbinstance_list.h"

using namespace insttest;

// ---- Instances ------------------------------------------------------------------------

TEST(Instances, MasterAndUserSchemasRegisterAndScanInIdOrder) {
    ORA_NEED_PG();
    // The master list goes again with the test: the instances it lists have
    // no schemas of their own, which every later listing would meet.
    const MadeHere made({"TABLE zel.instances", "SEQUENCE zel.instance_id_generator"});
    Layer c;
    ASSERT_TRUE(connectAs(c, "zel"));
    Storage storage;
    EXPECT_EQ(DB_instance_instances_table_exists(c.get()), -37);
    ASSERT_EQ(DB_instance_instances_table_create(c.get(), storage.p), 0);
    EXPECT_EQ(DB_instance_instances_table_exists(c.get()), 0);

    ZE_INSTANCEINFO row;
    EXPECT_EQ(DB_instance_scan(c.get(), DB_SCAN_START, nullptr, &row), -4);
    EXPECT_EQ(DB_instance_scan(c.get(), DB_SCAN_NEXT, nullptr, &row), -14);
    EXPECT_EQ(DB_instance_instancename_exists(c.get()), 0);
    EXPECT_EQ(DB_check_user_schema(c.get()), 0);

    // The master instance takes id 0 and draws nothing from the sequence.
    ASSERT_EQ(DB_sp_instances_def_insert(c.get()), 0);
    EXPECT_EQ(DB_instance_instancename_exists(c.get()), 1);
    EXPECT_EQ(DB_check_user_schema(c.get()), -417);

    Layer alice;
    ASSERT_TRUE(connectAs(alice, "alice"));
    EXPECT_EQ(DB_check_user_schema(alice.get()), 0);
    ASSERT_EQ(DB_sp_instances_def_insert(alice.get()), 0);
    EXPECT_EQ(one("SELECT instance_id FROM zel.instances WHERE instance_name = 'ALICE'"), "1");
    // A name that differs only in case is the same schema.
    DB_instance_set_schema_name(alice.get(), u"Alice");
    EXPECT_EQ(std::u16string(alice->instance_owner), u"ALICE");
    EXPECT_EQ(DB_check_user_schema(alice.get()), -417);
    // Registered twice: the package's failure reaches the caller.
    EXPECT_NE(DB_sp_instances_def_insert(alice.get()), 0);
    EXPECT_NE(alice->xerr.err_msg1[0], 0);

    // 248 more rows: 250 come back in id order over fetches of 100.
    EXPECT_EQ(run("INSERT INTO zel.instances SELECT g, 'I' || g, now(), 1 FROM "
                  "generate_series(2, 249) g"),
              0);
    int n = 0, last = -1;
    bool ordered = true;
    int rc = DB_instance_scan(c.get(), DB_SCAN_START, nullptr, &row);
    while (rc == 0) {
        ordered = ordered && row.id > last;
        last = row.id;
        if (n == 0) {
            EXPECT_EQ(std::string(row.tag), "InS");
            EXPECT_EQ(std::u16string(row.name), u"ZEL");
            EXPECT_EQ(std::u16string(row.database), u"zel");
            EXPECT_GT(row.creation_date, 0);
            EXPECT_EQ(row.status, 1);
        }
        ++n;
        rc = DB_instance_scan(c.get(), DB_SCAN_NEXT, nullptr, &row);
    }
    EXPECT_EQ(rc, -4);
    EXPECT_EQ(n, 250);
    EXPECT_TRUE(ordered);
    int32_t count = 0;
    EXPECT_EQ(DB_instance_get_instances_count(c.get(), &count), 0);
    EXPECT_EQ(count, 250);

    // A condition narrows the scan; unregistering removes the row.
    rc = DB_instance_scan(c.get(), DB_SCAN_START, u"instance_id = 1", &row);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(std::u16string(row.name), u"ALICE");
    EXPECT_EQ(DB_instance_scan(c.get(), DB_SCAN_NEXT, nullptr, &row), -4);
    ASSERT_EQ(DB_sp_instances_def_delete(c.get(), 1), 0);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.instances WHERE instance_id = 1"), "0");

    // A name with a quote is a name like any other, not a piece of SQL.
    DB_instance_set_schema_name(c.get(), u"O'NEIL' OR 'X'='X");
    EXPECT_EQ(DB_instance_instancename_exists(c.get()), 0);
    EXPECT_EQ(DB_check_user_schema(c.get()), 0);
    DB_instance_set_schema_name(c.get(), u"");
    EXPECT_EQ(std::u16string(c->instance_owner), u"ZEL");
    DB_instance_scan_free(c.get());
    DB_instance_scan_free(alice.get());
    EXPECT_EQ(run("DROP TABLE zel.instances"), 0);
    EXPECT_EQ(run("DROP SEQUENCE zel.instance_id_generator"), 0);
}
