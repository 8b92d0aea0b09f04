// An instance installed into an empty database through the administration
// entry, installed again, opened as a server opens it, and its server
// configuration and storage keywords read back; the release entry.

#include "InstanceTestEnv.h"
#include "dbinstance_io.h"
#include "dblayer_config.h"
#include "dbs_systables.h"
#include "dbs_upgrade.h"
#include "dbsetup.h"
#include "dbsvr_config.h"
#include "zeladm.h"
#include "zelschema.h"

using namespace insttest;

TEST(Install, AnEmptyDatabaseGetsAnInstanceThatOpensWithItsConfiguration) {
    ORA_NEED_PG();
    OwnDatabase own; // an empty master schema, as a new database has it
    ASSERT_TRUE(own.ok);
    TestDatabaseSessions sessions;
    TempHome home;
    home.write("dbtune.zel", "##DEFAULTS\nB_STORAGE \"PCTFREE 11\"\nEND\n");
    grantSystemPrivileges("ZEL");
    installedPackages();
    const std::u16string pw = passwordOf("zel");
    std::u16string home_w = W(home.path.c_str());

    DB_SETUP_REQUEST request = installRequest(pw, home_w);
    ASSERT_EQ(DB_velzel_setup(request), 0);

    // What the install leaves: the release row, the storage keywords of the
    // file and the built-in ones, the configuration rows, the master list.
    EXPECT_EQ(one("SELECT major || '.' || minor || '.' || bugfix || ' ' || release || ' ' || "
                  "zelsvr_rel_low FROM zel.version"),
              "9.2.0 92011 92005");
    EXPECT_EQ(one("SELECT config_string FROM zel.dbtune WHERE keyword = 'DEFAULTS' AND "
                  "parameter_name = 'B_STORAGE'"),
              "PCTFREE 11");
    const std::string keywords = one("SELECT COUNT(*) FROM zel.dbtune");
    const std::string properties = one("SELECT COUNT(*) FROM zel.server_config");
    EXPECT_GT(std::atoi(keywords.c_str()), 1);
    EXPECT_EQ(properties, "40");
    EXPECT_EQ(one("SELECT instance_id || ' ' || instance_name || ' ' || status FROM "
                  "zel.instances"),
              "0 ZEL 1");
    for (const char* table : {"states", "versions", "layers", "table_registry", "column_registry",
                              "state_lineages", "zel_archives", "zel_logfile_pool"})
        EXPECT_EQ(one(("SELECT to_regclass('zel." + std::string(table) + "') IS NOT NULL").c_str()),
                  "t")
            << table;

    // Installed again: nothing is made twice and no row changes.
    {
        _DB_ConnectionRecord* conn = nullptr;
        ASSERT_EQ(S_connect_as_admin("oracle10g", u"zel", u"", u"ZEL", u"zel", pw.c_str(), nullptr,
                                     &conn),
                  0);
        ZES_DBTUNE_SYSCONFIG* storage = dbadm::newStorage();
        EXPECT_EQ(ADM_install_release(conn, u"", u"ZEL", 1, storage, nullptr), 0);
        dbadm::freeStorage(storage);
        DB_instance_close(conn);
    }
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.dbtune"), keywords);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.server_config"), properties);
    EXPECT_EQ(one("SELECT COUNT(*) FROM zel.instances"), "1");
    // The set-up of an instance of this release finds nothing to upgrade.
    EXPECT_EQ(DB_velzel_setup(request), 0);

    // Opened as a server opens it, with its configuration and keywords.
    DB_ServerLink link{};
    _DB_ConnectionRecord* conn = nullptr;
    ASSERT_EQ(DB_instance_open(nullptr, u"ZEL", u"", u"zel", pw.c_str(), &link, 0, &conn, nullptr),
              0);
    _ZE_ServerInfoRecord cfg;
    std::memset(&cfg, 0, sizeof cfg);
    ASSERT_EQ(DB_server_config_read(conn, 0, &cfg), 0);
    EXPECT_EQ(cfg.max_connections, 64);
    EXPECT_EQ(cfg.status, 1);
    EXPECT_EQ(cfg.default_precision, 64);
    ZE_DBTUNEKEYWORD** list = nullptr;
    int count = 0;
    ASSERT_EQ(DB_dbtune_get_list(conn, u"DEFAULTS", u"B_STORAGE", &list, &count), 0);
    ASSERT_EQ(count, 1);
    ASSERT_GE(list[0]->num_parameters, 1);
    EXPECT_EQ(std::u16string(list[0]->parameters[0].value), u"PCTFREE 11");
    ZES_dbtunekeywordinfo_free_list(list, count);

    // An administrator's changes: a configuration value and a keyword's
    // parameter, read back as written.
    cfg.max_connections = 48;
    ZE_SERVERCONFIG_ERRORW failed_property;
    std::memset(&failed_property, 0, sizeof failed_property);
    ASSERT_EQ(DB_instance_load_svr_config_table(conn, &cfg, &failed_property), 0);
    _ZE_ServerInfoRecord again;
    std::memset(&again, 0, sizeof again);
    ASSERT_EQ(DB_server_config_read(conn, 0, &again), 0);
    EXPECT_EQ(again.max_connections, 48);
    ZE_DBTUNEPARAM param{};
    ZES_wstrcpy(param.name, u"B_STORAGE");
    std::u16string value = u"PCTFREE 13";
    param.value = &value[0];
    ZE_DBTUNEKEYWORD keyword{};
    ZES_wstrcpy(keyword.name, u"DEFAULTS");
    keyword.num_parameters = 1;
    keyword.parameters = &param;
    ZE_DBTUNEKEYWORD* written[] = {&keyword};
    _DB_DbtuneFailedRow failed_row;
    std::memset(&failed_row, 0, sizeof failed_row);
    ASSERT_EQ(DB_dbtune_insert(conn, written, 1, 1, &failed_row), 0);
    ASSERT_EQ(DB_dbtune_get_list(conn, u"DEFAULTS", u"B_STORAGE", &list, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::u16string(list[0]->parameters[0].value), u"PCTFREE 13");
    ZES_dbtunekeywordinfo_free_list(list, count);
    DB_instance_close(conn);

    // The release entry reads the instance's and gives the layer's own.
    DB_ADMIN_REQUEST admin{};
    DB_InstanceRelease layer{}, instance{};
    admin.service = u"";
    admin.dbms = "oracle10g";
    admin.database = u"zel";
    admin.connect = u"";
    admin.owner = u"ZEL";
    admin.user = u"zel";
    admin.password = pw.c_str();
    admin.zelhome = home_w.c_str();
    admin.layer_release = &layer;
    admin.instance_release = &instance;
    ASSERT_EQ(DB_server_get_release(admin), 0);
    EXPECT_EQ(instance.release, 92011);
    EXPECT_EQ(layer.release, 92011);
    EXPECT_EQ(layer.lowest_server_release, 92005);
    EXPECT_EQ(layer.major * 100 + layer.minor * 10 + layer.bugfix, 920);
    EXPECT_NE(std::u16string(layer.description).find(u"Oracle10g"), std::u16string::npos);

    // The Unicode conversion of the installed instance, without XML tables:
    // every character column but the kept ones becomes a national one.
    ASSERT_TRUE(raw("DROP TABLE zel.zel_xml_index_tags, zel.zel_xml_indexes, zel.zel_xml_columns"));
    ASSERT_TRUE(raw("ALTER TABLE zel.layers ADD COLUMN old_text varchar2(30)"));
    {
        _DB_ConnectionRecord* admin_conn = nullptr;
        ASSERT_EQ(S_connect_as_admin("oracle10g", u"zel", u"", u"ZEL", u"zel", pw.c_str(), nullptr,
                                     &admin_conn),
                  0);
        EXPECT_EQ(DB_instance_upgrade_to_unicode(admin_conn, nullptr), 0);
        DB_instance_close(admin_conn);
    }
    EXPECT_EQ(one("SELECT format_type(atttypid, atttypmod) FROM pg_attribute WHERE attrelid = "
                  "'zel.layers'::regclass AND attname = 'old_text'"),
              "nvarchar2(30)");
    EXPECT_EQ(one("SELECT COUNT(*) FROM information_schema.columns WHERE table_schema = 'zel' AND "
                  "udt_name = 'varchar2' AND column_name NOT IN ('srtext', 'direct_connect', "
                  "'compress_status', 'xdr_needed')"),
              "0");

    // A wrong password is refused.
    request.password = u"wrong";
    EXPECT_NE(DB_velzel_setup(request), 0);
}
